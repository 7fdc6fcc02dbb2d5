#pragma once

// What lies beneath a widget, kept as an image, so the widget can paint
// itself opaque while it animates. Qt repaints every ancestor of a
// translucent widget beneath the area it updates (the card, the shadow the
// card casts into the page, the page itself); a widget that paints over its
// backdrop repaints its own rectangle and nothing else.
//
// The image is drawn again, from the widget's ancestors and the siblings
// below it, when what lies beneath may have changed: an ancestor painted
// under or next to the widget (a card's selection fading in, the appearance
// switching), or the widget moved in its window or changed size or scale.
// The paint events any backdrop's own drawing of the ancestors sends are no
// such change.

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRegion>

#include <vector>

class QPainter;
class QWidget;

namespace lanternwick {

class Backdrop final : public QObject {
  Q_OBJECT
 public:
  // Kept by the widget's owner (a member, as LoopingMotion keeps one).
  explicit Backdrop(QWidget* widget);
  ~Backdrop() override;

  // On: the widget is opaque and paints its backdrop first. Off: the widget
  // is translucent again and the image is let go.
  void setOn(bool on);
  bool isOn() const { return on_; }
  // Paints what lies beneath the area (widget coordinates); nothing while off.
  void paint(QPainter& painter, const QRegion& area);
  // A number that changes whenever what lies beneath is drawn again (which
  // this does first when it may have changed): a widget that keeps pictures
  // made over its backdrop makes them again when it moves on.
  quint64 version();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchAncestors();
  void stopWatching();
  void capture();

  QWidget* widget_;
  bool on_ = false;
  bool stale_ = true;
  quint64 version_ = 0;
  QImage image_;
  QPoint place_;  // where the widget was in its window when drawn
  std::vector<QPointer<QWidget>> watched_;
};

}  // namespace lanternwick
