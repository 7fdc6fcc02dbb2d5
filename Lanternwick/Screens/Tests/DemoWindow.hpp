#pragma once

// What the screen tests that open a window on the screen kit's demo states
// share: the demo's moment, waiting for the model to settle, and finding the
// screen that takes the kit's keys.

#include "Lanternwick/Demo/DemoState.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/DemoControls.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>
#include <QWidget>

#include <chrono>

namespace lanternwick {

inline const Date demoNow =
    std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(15) + std::chrono::minutes(41);

// Runs the event loop until the model's pools are idle and a few turns in a
// row delivered nothing.
inline void settle(ModelHarness& harness) {
  int quietTurns = 0;
  for (int turn = 0; turn < 2000 && quietTurns < 5; ++turn) {
    const bool delivered = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
    QApplication::sendPostedEvents();
    quietTurns = harness.poolsIdle() && !delivered ? quietTurns + 1 : 0;
    QThread::msleep(1);
  }
}

inline DemoControls* controlsIn(QWidget* window) {
  if (auto* controls = dynamic_cast<DemoControls*>(window)) return controls;
  for (QWidget* child : window->findChildren<QWidget*>())
    if (auto* controls = dynamic_cast<DemoControls*>(child)) return controls;
  return nullptr;
}

}  // namespace lanternwick
