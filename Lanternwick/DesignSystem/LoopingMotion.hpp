#pragma once

// A repeating motion of one widget (a ping, a breath, a turning spinner) that
// costs nothing while nobody can see it. It runs only while its owner wants
// it, motion is allowed, the widget is shown and not scrolled or clipped out
// of view, and its window is exposed and not minimised; it pauses otherwise.
// Every running motion steps on the ticks of one shared frame clock, at one
// calm rate for all (`framesPerSecond`), and reads its phase from that
// clock's time: motions of one rhythm (the pings of two dots) move in step,
// and the window is drawn at most once a tick however many motions it shows.
// A tick repaints only the area the owner names, and only when the phase
// moved by a step the owner can show. A motion seen again after a pause is
// where the clock has it.
//
// While it runs the widget paints opaque over its backdrop (what lies beneath
// it, kept as an image), so a frame repaints the widget alone and never the
// card, the shadow or the page under it: the owner's paintEvent starts with
// `paintBeneath`.

#include "Lanternwick/DesignSystem/Backdrop.hpp"

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWindow>

#include <functional>
#include <vector>

class QPainter;
class QWidget;

namespace lanternwick {

class LoopingMotion final : public QObject {
  Q_OBJECT
 public:
  struct Options {
    int periodMilliseconds = 1000;
    bool backAndForth = false;  // 0 to 1 and back, one way per period (a breath)
    QEasingCurve curve = QEasingCurve(QEasingCurve::Linear);
    int steps = 0;  // a phase in so many steps (a spinner's spokes); 0: smooth
  };

  // The rate of the shared clock: smooth enough for a small mark (a
  // spinner's twelve spokes a second) and no faster.
  static constexpr int framesPerSecond = 12;

  // `area` is the part of the widget a frame changes; empty: the whole widget.
  LoopingMotion(QWidget* widget, Options options, std::function<QRegion()> area = {});
  ~LoopingMotion() override;

  // Whether the owner wants the motion; it runs when it can also be seen.
  void setWanted(bool wanted);
  bool wanted() const { return wanted_; }
  bool running() const { return running_; }
  // Where the motion stands, 0 to 1 (eased; in steps if it has them), as of
  // the clock's last tick; 0 while it never ran.
  double phase() const;
  // Paints what lies beneath the area of the widget while the motion runs
  // (the widget is opaque then); nothing otherwise.
  void paintBeneath(QPainter& painter, const QRegion& area) { backdrop_.paint(painter, area); }
  // Changes whenever what lies beneath is drawn again (see Backdrop::version).
  quint64 beneathVersion() { return backdrop_.version(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();
  void watchAncestors();
  void frame();
  qint64 elapsed() const;
  double phaseAt(qint64 milliseconds) const;

  QWidget* widget_;
  Options options_;
  std::function<QRegion()> area_;
  QPointer<QWindow> window_;
  std::vector<QPointer<QWidget>> ancestors_;  // watched for moves that take the widget out of view
  bool wanted_ = false;
  bool running_ = false;
  bool obscured_ = false;  // the window was unexposed or minimised
  qint64 pausedAt_ = 0;    // the clock's time when the motion last paused
  double lastPhase_ = -1;
  Backdrop backdrop_;
};

}  // namespace lanternwick
