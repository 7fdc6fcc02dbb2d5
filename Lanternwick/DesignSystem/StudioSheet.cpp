/*
 * Lays out a fixed-width, window-modal dialog as one column: the title, a body layout that takes
 * the spare height, and a footer row. Owners fill the body and append footer buttons after
 * construction. Painting covers the whole sheet with the ground colour, and Tab and Shift+Tab are
 * handed to focusInReadingOrder.
 */
#include "Lanternwick/DesignSystem/StudioSheet.hpp"

#include "Lanternwick/DesignSystem/ReadingOrder.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>

namespace lanternwick {

StudioSheet::StudioSheet(const QString& title, int width, QWidget* parent) : QDialog(parent) {
  setWindowModality(Qt::WindowModal);
  setWindowTitle(title);
  setFixedWidth(width);
  setFont(Studio::font(13, StudioWeight::regular));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(margin, margin, margin, margin);
  stack->setSpacing(14);
  title_ = new StudioText(title, Studio::font(20, StudioWeight::semibold), Studio::ink, StudioText::Lines::one,
                          Qt::AlignLeft, this);
  // A hidden label takes neither height nor spacing in the layout, so without a title the body
  // starts at the margin.
  title_->setVisible(!title.isEmpty());
  stack->addWidget(title_);
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(14);
  stack->addLayout(body_, 1);
  footer_ = new QHBoxLayout;
  footer_->setSpacing(8);
  footer_->addStretch(1);
  stack->addLayout(footer_);
}

QString StudioSheet::title() const { return title_->text(); }

void StudioSheet::addFooterButton(QAbstractButton* button) {
  button->setParent(this);
  footer_->addWidget(button);
}

void StudioSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Studio::color(Studio::ground)); }

bool StudioSheet::focusNextPrevChild(bool next) { return focusInReadingOrder(*this, next); }

}  // namespace lanternwick
