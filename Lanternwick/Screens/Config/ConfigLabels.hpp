#pragma once

// The small pieces the config screens share: a label for inline Markdown
// whose links go through the model's desktop, a hairline, the tone of a
// severity, and a design-system button with a symbol.

#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Model/Config/FindingCardPresenter.hpp"

#include <QLabel>

#include <string>

namespace lanternwick {

class Desktop;

// Inline Markdown from the pack or a config file (escaped, only http and
// https links live), wrapping and selectable, in a token's colour resolved
// each time it paints. A link opens through the desktop seam.
class MarkdownLabel final : public QLabel {
  Q_OBJECT
 public:
  MarkdownLabel(const std::string& markdown, QFont font, const StudioToken& token, Desktop& desktop,
                QWidget* parent = nullptr);
  void setMarkdown(const std::string& markdown);
  // The text as shown, without markup.
  QString shownText() const;
  // A wrapped label's height comes from its width; its least is one line,
  // so a layout never reserves the height of a narrow column for it.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const StudioToken& token_;
};

// A line 1 pixel high in Studio.line.
class Hairline final : public QWidget {
  Q_OBJECT
 public:
  explicit Hairline(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

StudioTone severityTone(SeverityLook::Tone tone);

// A small button of the given kind with a symbol before its title (or
// alone, when the title is empty).
StudioButton* symbolButton(const QString& title, const QString& symbol, StudioButtonStyle::Kind kind,
                           QWidget* parent = nullptr);

QString fromStd(const std::string& text);

}  // namespace lanternwick
