/*
 * Implements the label, line and button helpers of the config screens. The label turns Markdown
 * into rich text once, when it is set, but looks its colours up while painting, and it passes a
 * clicked link to the desktop after isOpenableLink accepts it. The rest are small stateless
 * conversions and a widget of fixed height.
 */
#include "Lanternwick/Screens/Config/ConfigLabels.hpp"

#include "Lanternwick/DesignSystem/MarkdownText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/Model/Seams.hpp"

#include <QPainter>
#include <QTextDocument>

namespace lanternwick {

// Both token and desktop are kept by reference, so they must outlive the label; a temporary token
// would dangle.
MarkdownLabel::MarkdownLabel(const std::string& markdown, QFont font, const StudioToken& token, Desktop& desktop,
                             QWidget* parent)
    : QLabel(parent), token_(token) {
  setFont(font);
  setWordWrap(true);
  setTextFormat(Qt::RichText);
  // If this were true, Qt would open links itself and not emit linkActivated, and the check below
  // would be bypassed.
  setOpenExternalLinks(false);
  setTextInteractionFlags(Qt::TextBrowserInteraction);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  setMarkdown(markdown);
  connect(this, &QLabel::linkActivated, this, [&desktop](const QString& address) {
    if (isOpenableLink(address)) desktop.openURL(address.toStdString());
  });
}

void MarkdownLabel::setMarkdown(const std::string& markdown) { setText(markdownText(fromStd(markdown))); }

QString MarkdownLabel::shownText() const {
  // Passing the HTML through a document drops tags and decodes entities, so "&amp;" comes back as
  // "&".
  QTextDocument document;
  document.setHtml(text());
  return document.toPlainText();
}

QSize MarkdownLabel::minimumSizeHint() const {
  // Caps the width at 80: a hint of 200 becomes 80, one of 60 stays 60.
  return {std::min(QLabel::minimumSizeHint().width(), 80), fontMetrics().height()};
}

void MarkdownLabel::paintEvent(QPaintEvent* event) {
  const QColor ink = Studio::color(token_);
  // setPalette can ask for another paint, so it is skipped once the ink already matches.
  if (palette().color(QPalette::WindowText) != ink) {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, ink);
    colours.setColor(QPalette::Text, ink);
    colours.setColor(QPalette::Link, Studio::color(Studio::blue));
    setPalette(colours);
  }
  QLabel::paintEvent(event);
}

Hairline::Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

void Hairline::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Studio::color(Studio::line)); }

StudioTone severityTone(SeverityLook::Tone tone) {
  switch (tone) {
    case SeverityLook::Tone::red:
      return StudioTone::red;
    case SeverityLook::Tone::accent:
      return StudioTone::accent;
    case SeverityLook::Tone::blue:
      return StudioTone::blue;
  }
  // A tone without a case above comes out red.
  return StudioTone::red;
}

StudioButton* symbolButton(const QString& title, const QString& symbol, StudioButtonStyle::Kind kind, QWidget* parent) {
  auto* button = new StudioButton(title, {kind, StudioButtonStyle::Size::small}, parent);
  const StudioToken& ink = kind == StudioButtonStyle::Kind::primary ? Studio::ground : Studio::ink;
  button->setIcon(symbolIcon(symbol, ink, StudioWeight::semibold));
  return button;
}

// The length is passed along, so text with a null byte inside isn't cut there.
QString fromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace lanternwick
