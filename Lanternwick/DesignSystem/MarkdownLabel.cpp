/*
 * Turns Markdown into the limited HTML that markdownText builds and shows it in a QLabel. The
 * constructor and later changes both go through setMarkdown, so the text is escaped before the
 * label gets it. A clicked link comes back through linkActivated and is checked once more before
 * the callback sees it. The colour is settled in paintEvent, not at construction.
 */
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"

#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/MarkdownText.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"

#include <QTextDocument>

#include <algorithm>

namespace lanternwick {

// The token is kept by reference, so it must outlive the label.
MarkdownLabel::MarkdownLabel(std::string_view markdown, QFont font, const StudioToken& token, OpenLink openLink,
                             QWidget* parent)
    : QLabel(parent), token_(token) {
  setFont(font);
  setWordWrap(true);
  setTextFormat(Qt::RichText);
  setOpenExternalLinks(false);
  setTextInteractionFlags(Qt::TextBrowserInteraction);
  FocusRing::over(this, 4);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  setMarkdown(markdown);
  connect(this, &QLabel::linkActivated, this, [openLink = std::move(openLink)](const QString& address) {
    if (openLink && isOpenableLink(address)) openLink(address);
  });
}

void MarkdownLabel::setMarkdown(std::string_view markdown) { setText(markdownText(qText(markdown))); }

// Replaces the constructor's flags, so selecting text and reaching links by keyboard go too.
void MarkdownLabel::setLinksOnly() { setTextInteractionFlags(Qt::LinksAccessibleByMouse); }

QString MarkdownLabel::shownText() const {
  QTextDocument document;
  document.setHtml(text());
  return document.toPlainText();
}

QSize MarkdownLabel::minimumSizeHint() const {
  return {std::min(QLabel::minimumSizeHint().width(), 80), fontMetrics().height()};
}

void MarkdownLabel::paintEvent(QPaintEvent* event) {
  // The colours are the tokens' now: a switch of appearance shows at the next paint.
  const QColor ink = Studio::color(token_);
  // Setting a palette asks for another paint, so it happens only when the ink differs; otherwise
  // each paint would bring on the next.
  if (palette().color(QPalette::WindowText) != ink) {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, ink);
    colours.setColor(QPalette::Text, ink);
    colours.setColor(QPalette::Link, Studio::color(Studio::blue));
    setPalette(colours);
  }
  QLabel::paintEvent(event);
}

}  // namespace lanternwick
