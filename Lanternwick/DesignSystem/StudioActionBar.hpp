#pragma once

// The floating bar at the foot of a page: a summary and a caption at the
// left, the caller's buttons at the right, on glass, at most 960 wide and
// centred. Behind it the page fades into the ground from 30 above the bar,
// so content scrolling under it fades out; the fade is a sibling that takes
// no clicks, so they reach what lies under it. Both keep to the foot of the
// page they are made in, and come on screen with the appear animation.

#include <QList>
#include <QWidget>

namespace lanternwick {

class StudioActionBar final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int maximumWidth = 960;
  static constexpr int sideMargin = 28, bottomMargin = 18, topMargin = 30;

  StudioActionBar(const QString& summary, const QString& caption, QList<QWidget*> actions, QWidget* page);

  // The fade behind the bar, in the page.
  QWidget* fade() const { return fade_; }
  // The whole padded area (fade and bar) for a page of that size.
  static QRect areaFor(QSize page, int barHeight);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  QWidget* page_;
  QWidget* fade_;
};

}  // namespace lanternwick
