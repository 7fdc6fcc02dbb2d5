#pragma once

// The main window's content: the sidebar and, beside it, the screen of the
// model's selected section, made anew whenever the selection changes, on the
// window's backdrop. A failure the model holds shows as an alert over it.

#include "Lanternwick/DesignSystem/StudioDialog.hpp"
#include "Lanternwick/Model/Section.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>

#ifdef LW_DEMO
#include "Lanternwick/Screens/DemoControls.hpp"
#endif

class QSplitter;

namespace lanternwick {

class AppModel;
class StudioSidebar;

#ifdef LW_DEMO
class MainWindow final : public QWidget, public DemoControls {
#else
class MainWindow final : public QWidget {
#endif
  Q_OBJECT
 public:
  static constexpr int sidebarMinimum = 200;
  static constexpr int sidebarIdeal = 220;
  static constexpr int sidebarMaximum = 260;
  // The least the window around it may give: every screen lays out in it.
  static constexpr QSize smallestSize{900, 560};

  explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

  // The screen shown now, and the section it is for.
  QWidget* screen() const { return screen_; }
  std::optional<Section> shownSection() const { return shown_; }
  StudioSidebar& sidebar() const { return *sidebar_; }
  QSplitter& splitter() const { return *splitter_; }
  QWidget& detail() const { return *detail_; }
  // The "Something went wrong" alert while it is open.
  StudioDialog* alert() const { return alert_; }

#ifdef LW_DEMO
  // "alert=1": the kit grabs the alert of the model's failure text.
  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;
#endif

 protected:
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void showSelection();
  void showAlert();

  AppModel& model_;
  StudioSidebar* sidebar_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* detail_ = nullptr;
  QPointer<QWidget> screen_;
  std::optional<Section> shown_;
  QPointer<StudioDialog> alert_;
};

}  // namespace lanternwick
