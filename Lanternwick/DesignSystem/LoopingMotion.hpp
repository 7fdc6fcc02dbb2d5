#pragma once

// A repeating motion of one widget (a ping, a breath, a turning spinner) that
// costs nothing while nobody can see it. It runs only while its owner wants
// it, motion is allowed, the widget is shown and its window is exposed and
// not minimised; it pauses otherwise and goes on where it was. Every running
// motion is driven by one shared frame clock at the screen's refresh rate (at
// most 60 a second), and each frame repaints only the area the owner names,
// and only when the phase moved by a step the owner can show.

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWindow>

#include <functional>

class QWidget;

namespace lanternwick {

class LoopingMotion final : public QObject {
  Q_OBJECT
 public:
  struct Options {
    int periodMilliseconds = 1000;
    bool backAndForth = false;  // 0 to 1 and back, one way per period (a breath)
    QEasingCurve curve = QEasingCurve(QEasingCurve::Linear);
    int steps = 0;                 // a phase in so many steps (a spinner's spokes); 0: smooth
    int framesPerSecond = 60;      // at most this many repaints a second
  };

  // `area` is the part of the widget a frame changes; empty: the whole widget.
  LoopingMotion(QWidget* widget, Options options, std::function<QRegion()> area = {});
  ~LoopingMotion() override;

  // Whether the owner wants the motion; it runs when it can also be seen.
  void setWanted(bool wanted);
  bool wanted() const { return wanted_; }
  bool running() const { return running_; }
  // Where the motion stands, 0 to 1 (eased; in steps if it has them); 0 while
  // it never ran.
  double phase() const;
  // Starts the phase again from 0 (a motion that comes back later).
  void restart();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();
  void frame();
  qint64 elapsed() const;
  double phaseAt(qint64 milliseconds) const;

  QWidget* widget_;
  Options options_;
  std::function<QRegion()> area_;
  QPointer<QWindow> window_;
  bool wanted_ = false;
  bool running_ = false;
  bool obscured_ = false;  // the window was unexposed or minimised
  QElapsedTimer clock_;
  qint64 banked_ = 0;      // milliseconds run before the last pause
  qint64 lastFrame_ = -1;  // elapsed time of the last repaint
  double lastPhase_ = -1;
};

}  // namespace lanternwick
