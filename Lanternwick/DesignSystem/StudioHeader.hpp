#pragma once

// The page header, 76 high: title and subtitle at the left, actions at the
// right, an optional centre piece in the middle whatever their widths, and a
// hairline under the 960-wide column that fades out to the right. The whole
// header moves the window.

#include "Lanternwick/DesignSystem/WindowDragArea.hpp"

#include <QString>

namespace lanternwick {

class StudioHeader final : public WindowDragArea {
  Q_OBJECT
 public:
  static constexpr int height = 76;
  static constexpr int columnWidth = 960;
  static constexpr int margin = 28;

  StudioHeader(const QString& title, const QString& subtitle, QWidget* center = nullptr, QList<QWidget*> actions = {},
               QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  const QString& title() const { return title_; }
  const QString& subtitle() const { return subtitle_; }
  // The subtitle as painted: cut with an ellipsis when its room is too narrow.
  QString shownSubtitle() const;
  // The centred column of the header's content, inset by the margin.
  QRect contentRect() const;
  // Where the title and the subtitle are drawn: from the column's left edge
  // to the centre piece, or to the actions when there is none.
  QRectF titleRect() const;
  QRectF subtitleRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // An action or the centre piece that shows, hides or asks for another size
  // is placed again: one added to an action's layout after the header was
  // laid out would otherwise keep no size at all.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placePieces();
  // How wide the text runs on the title and the subtitle line, uncut.
  double textWidth() const;

  QString title_;
  QString subtitle_;
  QWidget* center_;
  QList<QWidget*> actions_;
  int textRoom_ = -1;  // the text's width up to the pieces; -1 until placed
};

// The 960-wide column with its 28 margins, centred in a width.
QRect studioColumnRect(const QRect& area);
// The size a widget asks for, within its minimum and maximum (a widget
// without a layout may give no size hint).
QSize preferredSize(const QWidget& widget);

}  // namespace lanternwick
