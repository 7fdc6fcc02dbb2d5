#pragma once

// The design system's gallery: one sheet per group of components, showing
// every component in each of its states, for a person to review in both
// appearances and for the golden-image tests.

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace lanternwick {

struct GallerySheet {
  QString name;  // file-name stem, e.g. "buttons"
  std::function<QWidget*()> make;
};

const std::vector<GallerySheet>& gallerySheets();

// Shows the sheet off screen, lets it settle and grabs it in the appearance.
QImage renderSheet(const GallerySheet& sheet, bool dark);

// A scrolling page with every sheet, for the app's window.
QWidget* makeGalleryPage();

}  // namespace lanternwick
