#pragma once

// A sheet's width is fixed, so its layout never sets its height: the sheet
// follows its content itself, growing or shrinking as a list or stage does.
// Call from the sheet's `event` after the dialog's own handling.

#include <QDialog>
#include <QEvent>
#include <QLayout>

namespace lanternwick {

inline void followContentHeight(QDialog& sheet, const QEvent& event) {
  if (event.type() != QEvent::LayoutRequest || sheet.layout() == nullptr) return;
  QLayout& layout = *sheet.layout();
  const int wanted =
      layout.hasHeightForWidth() ? layout.totalHeightForWidth(sheet.width()) : layout.totalSizeHint().height();
  if (wanted > 0 && wanted != sheet.height()) sheet.resize(sheet.width(), wanted);
}

}  // namespace lanternwick
