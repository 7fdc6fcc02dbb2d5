#pragma once

// A note in inline Markdown (from the rule pack, a config file or a
// presenter): escaped, only http and https links live, wrapping, in a
// token's colour resolved each time it paints, so it follows the appearance.
// A link goes to the callback given (the screen opens it through its
// desktop); without one, links are shown but do nothing.

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QFont>
#include <QLabel>

#include <functional>
#include <string_view>

namespace lanternwick {

class MarkdownLabel final : public QLabel {
  Q_OBJECT
 public:
  using OpenLink = std::function<void(const QString& address)>;

  // Selectable, its links live.
  MarkdownLabel(std::string_view markdown, QFont font, const StudioToken& token, OpenLink openLink = {},
                QWidget* parent = nullptr);
  void setMarkdown(std::string_view markdown);
  // Only the links take the pointer (a short note beside other controls).
  void setLinksOnly();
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

}  // namespace lanternwick
