#pragma once

// The inventory's small pieces: the line that tells an MCP check's result,
// the symbol tile at the start of its rows, the kind tiles that choose what
// the page lists, and a box of monospaced machine text.

#include "LanternwickKit/Config/MCPChecker.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QLabel;
class QHBoxLayout;

namespace lanternwick {

class Desktop;
class FocusRing;
class IconTile;
class MarkdownLabel;
class StudioText;

// "Checking…" while a check runs, else the last result with its mark, else
// nothing. Failure messages come from a child or a server: inline Markdown,
// escaped, only http and https links live; for an entry of a project's own
// file, whose server anyone who left the folder there may have written,
// plain text with no links at all.
class MCPResultLabel final : public QWidget {
  Q_OBJECT
 public:
  enum class Source { user, project };
  MCPResultLabel(Desktop& desktop, Source source, QWidget* parent = nullptr);
  void setState(const std::optional<MCPCheckResult>& result, bool checking);

  // What shows: "" when nothing does.
  QString shownText() const;
  bool showsSpinner() const;
  // The rich text of a failure, for tests.
  QString richText() const;

 private:
  Desktop& desktop_;
  Source source_;
  std::optional<MCPCheckResult> result_;
  bool checking_ = false;
  QHBoxLayout* row_;
};

// The neutral 32-point symbol tile of inventory rows and cards.
IconTile* inventoryIcon(const QString& symbol, QWidget* parent = nullptr);

// One kind tile: the count large, the symbol, the title; inked when on.
class KindTile final : public QAbstractButton {
  Q_OBJECT
 public:
  KindTile(const QString& title, int count, const QString& symbol, QWidget* parent = nullptr);
  void setCount(int count);
  int count() const { return count_; }
  void setOn(bool on);
  bool isOn() const { return on_; }
  bool hovering() const { return hovering_; }
  // Whether the kind's name is cut at the current width.
  bool titleCut() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void updateAccessibleName();
  QString title_;
  int count_;
  QString symbol_;
  bool on_ = false;
  bool hovering_ = false;
};

// Machine text in a small monospaced, selectable box, at most `lineLimit`
// lines, cut in the middle so its start and end both show; the tooltip is
// the whole text.
class CodeText final : public QWidget {
  Q_OBJECT
 public:
  CodeText(const QString& text, int lineLimit, QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const { return text_; }
  // The text as it fits the current width.
  QString shownText() const;
  QLabel* label() const { return label_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The text laid out in at most `lineLimit` lines of `width`, cut in the middle.
  QString fitted(int width) const;
  QString text_;
  int lineLimit_;
  QLabel* label_;
  FocusRing* focusRing_;
};

}  // namespace lanternwick
