#pragma once

// What the status panel asks of the window it lives in and of the app around
// it. The shell's tray implements it; the screen kit and tests hand in their
// own, so the panel never reaches the shell.

namespace lanternwick {

class PanelHost {
 public:
  virtual ~PanelHost() = default;
  // Closes the panel (its window may be deleted once control returns).
  virtual void hidePanel() = 0;
  // Opens the main window, on the section the model selects.
  virtual void openMainWindow() = 0;
  // True brings the app to the front with its window; false lets it go back
  // to the tray alone.
  virtual void setDockIconVisible(bool visible) = 0;
  // Quits the app the way its own menu does: a running cleanup ends its
  // current item and keeps its records first.
  virtual void quit() = 0;
};

// A host that goes nowhere, for a panel drawn on its own (the screen kit).
class InertPanelHost final : public PanelHost {
 public:
  void hidePanel() override {}
  void openMainWindow() override {}
  void setDockIconVisible(bool) override {}
  void quit() override {}
};

}  // namespace lanternwick
