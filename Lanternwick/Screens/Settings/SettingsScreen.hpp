#pragma once

// The one screen on which every setting of the app is changed, shown in the
// settings window and in the main window's settings section. Every control
// saves the whole settings record through the model the moment it changes
// (a typed stepper value when its editing ends); the appearance and the
// system-wide shortcut are the model's view preferences and take effect at
// once. Nothing here is kept but what is being typed.

#include "Lanternwick/Model/HotKeyChoice.hpp"
#include "LanternwickKit/Config/FolderSuggestions.hpp"
#include "LanternwickKit/System/AppSettings.hpp"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef LW_DEMO
#include "Lanternwick/Screens/DemoControls.hpp"
#endif

class QScrollArea;
class QVBoxLayout;

namespace lanternwick {

class StudioMenu;

class AppModel;
class FolderPicker;
class PortToken;
class SearchField;
class SettingRow;
class SettingsCard;
class StudioButton;
class StudioStepper;
class StudioTabs;
class StudioToggle;
class ShortcutButton;

#ifdef LW_DEMO
class SettingsScreen final : public QWidget, public DemoControls {
#else
class SettingsScreen final : public QWidget {
#endif
  Q_OBJECT
 public:
  explicit SettingsScreen(AppModel& model, QWidget* parent = nullptr);
  ~SettingsScreen() override;

  // The picker "Add folder…" opens; the desktop's folder dialog unless set.
  void setFolderPicker(std::shared_ptr<FolderPicker> picker);

  // Watched and suggested folders.
  void pickFolders();
  void addPickedFolders(const std::optional<std::vector<std::string>>& picked);
  void removeFolder(const std::string& folder);
  void hideSuggestion(const FolderSuggestion& suggestion);
  void addSuggestion(const FolderSuggestion& suggestion);

  // Protected ports: the field's text decides.
  bool canAddPort() const;
  void addPort();
  void removePort(std::int64_t port);
  void resetPorts();

  // The shortcut and the appearance, kept by the model and applied.
  void chooseHotKey(HotKeyChoice choice);
  HotKeyChoice hotKeyChoice() const;
  void chooseAppearance(const QString& mode);

  // What tests look at; the switches and steppers are also found by their
  // settings field's name (`findChild<StudioStepper*>("waitingAlertMinutes")`).
  SettingsCard* card(const QString& title) const;
  std::vector<SettingRow*> rows(const QString& cardTitle) const;
  std::vector<PortToken*> portTokens() const;
  SearchField* portField() const { return portField_; }
  StudioButton* addPortButton() const { return addPort_; }
  StudioButton* resetPortsButton() const { return resetPorts_; }
  StudioTabs* appearanceTabs() const { return appearance_; }
  ShortcutButton* shortcutButton() const { return shortcut_; }
  SettingRow* shortcutRow() const { return shortcutRow_; }
  QScrollArea* scrollArea() const { return scroll_; }

#ifdef LW_DEMO
  // Keys: port=<text> types into the port field; shortcut=<choice> picks a
  // shortcut by its stored name; scroll=top, bottom or a card by its title
  // in lowercase with hyphens ("protected-ports").
  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;
#endif

 private:
  QWidget* makeLeftColumn();
  QWidget* makeRightColumn();
  StudioToggle* bindToggle(bool AppSettings::*field, const char* name);
  StudioStepper* bindStepper(std::int64_t AppSettings::*field, const char* name, std::int64_t lower, std::int64_t upper,
                             const QString& singular, const QString& plural);
  void save(AppSettings settings);
  void refresh();
  void refreshFolders();
  void refreshSuggestions();
  void refreshPorts();
  void refreshShortcut();
  void refreshUpdates();

  AppModel& model_;
  std::shared_ptr<FolderPicker> picker_;
  bool picking_ = false;

  QScrollArea* scroll_ = nullptr;
  SettingsCard* watched_ = nullptr;
  QVBoxLayout* watchedRows_ = nullptr;
  SettingsCard* suggested_ = nullptr;
  QVBoxLayout* suggestedRows_ = nullptr;
  QWidget* chips_ = nullptr;
  SearchField* portField_ = nullptr;
  StudioButton* addPort_ = nullptr;
  StudioButton* resetPorts_ = nullptr;
  StudioTabs* appearance_ = nullptr;
  ShortcutButton* shortcut_ = nullptr;
  SettingRow* shortcutRow_ = nullptr;
  StudioToggle* launchAtLogin_ = nullptr;
  SettingsCard* updates_ = nullptr;
  SettingRow* rulePackRow_ = nullptr;
  std::vector<std::pair<StudioToggle*, bool AppSettings::*>> toggles_;
  std::vector<std::pair<StudioStepper*, std::int64_t AppSettings::*>> steppers_;
  std::vector<std::pair<QWidget*, bool AppSettings::*>> enabledBy_;
};

// The shortcut menu's face: "Off", or the chosen keys as key caps, with the
// menu's arrow.
class ShortcutButton final : public QWidget {
  Q_OBJECT
 public:
  explicit ShortcutButton(QWidget* parent = nullptr);

  void setChoice(HotKeyChoice choice);
  // What the face shows: "Off", or the caps' keys.
  QStringList faceKeys() const { return keys_; }
  bool showsOff() const { return keys_.isEmpty(); }
  // The menu as it would open now; the caller owns it.
  StudioMenu* makeMenu();

 signals:
  void chosen(HotKeyChoice choice);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void popUp();

  QStringList keys_;
  QWidget* face_ = nullptr;
};

}  // namespace lanternwick
