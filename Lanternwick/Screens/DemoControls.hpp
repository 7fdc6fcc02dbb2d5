#pragma once

// What the screen kit (`lanternwick --demo-state … --grab`) may ask of a
// screen or window: to show one of its tabs, and to put itself into a state
// a person would reach by clicking (a sheet open, a row expanded, a field
// typed into). A screen takes part by deriving from `DemoControls` beside
// QWidget; the kit asks the first widget of the window, itself first, that
// does (for the main window: the section's screen). Only a build with the
// kit (LW_DEMO) has this: a screen derives from it, and defines its keys,
// under `#ifdef LW_DEMO`, so the program a user runs carries none of it.
//
// Keys change only what is on screen; nothing reaches the machine, since the
// kit's model is built from recording fakes.

#include <string>
#include <string_view>
#include <utility>

class QWidget;

namespace lanternwick {

struct DemoKeyOutcome {
  enum class Kind {
    applied,
    unknown,   // the screen has no such key
    badValue,  // the key exists but can't take this value
  };
  Kind kind = Kind::unknown;
  // A dialog or sheet the key opened: the kit grabs it instead of the window.
  QWidget* dialog = nullptr;
  // How long the key's effect takes to show (an animation, a debounce), in
  // milliseconds; the kit moves the model's virtual clock on as far and
  // waits at least this long in real time.
  int settleMs = 0;
  // Why a value was refused, for the kit's one-line message.
  std::string problem;

  static DemoKeyOutcome applied(QWidget* dialog = nullptr, int settleMs = 0) {
    return {Kind::applied, dialog, settleMs, {}};
  }
  static DemoKeyOutcome unknown() { return {}; }
  static DemoKeyOutcome badValue(std::string problem) { return {Kind::badValue, nullptr, 0, std::move(problem)}; }
};

class DemoControls {
 public:
  virtual ~DemoControls() = default;

  // Shows the tab named `tab` (as the screen's tab bar names it, lowercase,
  // for example "history"); false when there is no such tab.
  virtual bool showDemoTab(std::string_view tab) { return false; }

  // Applies `key=value`. Keys are short lowercase words ("expanded",
  // "sheet", "query"); each screen documents its own beside this override.
  virtual DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) {
    return DemoKeyOutcome::unknown();
  }
};

}  // namespace lanternwick
