/*
 * Keeps a label's text in its token's current colour by writing that colour into the palette at
 * construction, on a new token and on each appearance change. The token is held by pointer and
 * must outlive the label.
 */
#include "Lanternwick/DesignSystem/TokenLabel.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

namespace lanternwick {

TokenLabel::TokenLabel(const StudioToken& token, QWidget* parent) : QLabel(parent), token_(&token) {
  setTextFormat(Qt::PlainText);
  applyToken();
  connect(&Appearance::shared(), &Appearance::changed, this, &TokenLabel::applyToken);
}

void TokenLabel::setToken(const StudioToken& token) {
  token_ = &token;
  applyToken();
}

void TokenLabel::applyToken() {
  const QColor ink = Studio::color(*token_);
  // Avoids a needless palette change when the colour is already right.
  if (palette().color(QPalette::WindowText) == ink) return;
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, ink);
  setPalette(colours);
}

}  // namespace lanternwick
