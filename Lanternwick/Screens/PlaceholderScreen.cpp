/*
 * Puts a section's title on a page with an empty body, and uses the section's text form as the
 * widget's object name.
 */
#include "Lanternwick/Screens/PlaceholderScreen.hpp"

#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/Model/AppModel.hpp"

#include <QVBoxLayout>

namespace lanternwick {

PlaceholderScreen::PlaceholderScreen(AppModel& model, Section section, QWidget* parent)
    : QWidget(parent), model_(model), section_(section) {
  setObjectName(QString::fromUtf8(toText(section)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StudioPage(title(), QString(), new QWidget()));
}

QString PlaceholderScreen::title() const {
  // The length is passed along because a string_view need not end in a null character.
  const std::string_view text = sectionTitle(section_);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace lanternwick
