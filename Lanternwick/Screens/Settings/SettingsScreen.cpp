/*
 * Builds the settings page as two columns of cards over a privacy banner and keeps its controls in
 * step with the model. A change made in a control goes to the model as a changed copy of the
 * settings record or through one of the model's own setters, and refresh() then writes the stored
 * record back into the widgets. Changes from elsewhere reach the same refresh() through the
 * onChange subscriptions. Both columns must be built before the first refresh, which uses the
 * widgets they create. The shortcut button holds no setting: it emits the choice and shows
 * whatever it is handed back.
 */
#include "Lanternwick/Screens/Settings/SettingsScreen.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/ClearLayout.hpp"
#include "Lanternwick/DesignSystem/FlowLayout.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/KeyCaps.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/ReadingOrder.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioBanner.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioStepper.hpp"
#include "Lanternwick/DesignSystem/StudioTabs.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioToggle.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Model/Settings/SettingsPresenter.hpp"
#include "Lanternwick/Screens/Settings/FolderPicker.hpp"
#include "Lanternwick/Screens/Settings/SettingsCard.hpp"
#include "RuleEngine/Text/DisplayText.hpp"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace lanternwick {
namespace {

// The callers here pass no parent and hand the button to a card or row instead.
StudioButton* smallButton(const QString& title, StudioButtonStyle::Kind kind, QWidget* parent = nullptr) {
  return new StudioButton(title, {kind, StudioButtonStyle::Size::small}, parent);
}

// One text serves builds with and without a rule pack update address, which is why that sentence
// is worded as a condition. It is read as UTF-8 when the banner is made.
constexpr const char* privacyMessage =
    "No telemetry. Config contents and session transcripts never leave this computer. In the background, "
    "Lanternwick sends nothing, unless this build names a rule pack update address: then it asks that address for "
    "new rule packs. Two things reach the network only when you click them: "
    "checking pull requests (through GitHub's gh command) and checking remote MCP servers.";

}  // namespace

SettingsScreen::SettingsScreen(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), picker_(std::make_shared<DialogFolderPicker>()) {
  setObjectName(QStringLiteral("settings"));

  // The page column: at most 960 wide and centred, as every screen's.
  auto* body = new QWidget;
  auto* centring = new QHBoxLayout(body);
  centring->setContentsMargins(0, 20, 0, 36);
  // The stretches on either side have factor 0 and the column has 1, so the column takes the width
  // first and the sides share only what is left beyond its maximum. In a body 1200 wide the column
  // gets 960 and each side 120.
  centring->addStretch(0);
  auto* column = new QWidget(body);
  column->setMaximumWidth(960);
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(28, 0, 28, 0);
  stack->setSpacing(14);
  // Equal stretch gives both columns the same width where their minimum sizes allow it: at 960,
  // less two margins of 28 and the gap of 14, that is 445 each. Top alignment keeps the shorter
  // column from being stretched to the height of the taller.
  auto* pair = new QHBoxLayout;
  pair->setSpacing(14);
  pair->addWidget(makeLeftColumn(), 1, Qt::AlignTop);
  pair->addWidget(makeRightColumn(), 1, Qt::AlignTop);
  stack->addLayout(pair);
  stack->addWidget(new StudioBanner(QStringLiteral("checkmark.shield.fill"), QStringLiteral("Private by design"),
                                    QString::fromUtf8(privacyMessage), StudioTone::green));
  stack->addStretch(1);
  centring->addWidget(column, 1);
  centring->addStretch(0);

  scroll_ = pageScrollArea(body);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(
      new StudioPage(QStringLiteral("Settings"), "Version " + qText(appVersionText(model_.context().build)), scroll_));

  // Fills the rows, chips and switch positions that the column builders left empty. It has to come
  // after both builders, because refresh() uses their widgets without null checks.
  refresh();
  onChange(model_, {AppModel::Field::storedSettings}, this, [this] { refresh(); });
  // The project counts come from the report, the suggestions card from allSuggestions, the port
  // chips and the rule pack row from the pack, and the Updates footer from rulePackStatus. A new
  // part of the page that reads another config field needs that field listed here, or it goes
  // stale.
  onChange(model_.config(),
           {ConfigArea::Field::report, ConfigArea::Field::allSuggestions, ConfigArea::Field::pack,
            ConfigArea::Field::rulePackStatus},
           this, [this] { refresh(); });
  // Only the shortcut row depends on these two fields, so the folder and port rows are not made
  // again for them.
  onChange(model_.preferences(), {ViewPreferences::Field::hotKey, ViewPreferences::Field::hotKeyAvailability}, this,
           [this] { refreshShortcut(); });
}

SettingsScreen::~SettingsScreen() = default;

// Makes the cards for folders, stray servers, ports and cleanup. The folder rows and port chips
// are only given their containers here; refresh() fills them.
QWidget* SettingsScreen::makeLeftColumn() {
  auto* left = new QWidget;
  auto* cards = new QVBoxLayout(left);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(14);

  watched_ = new SettingsCard(QStringLiteral("Watched folders"), QStringLiteral("folder"), StudioTone::neutral,
                              QStringLiteral("Lanternwick looks for git projects in these folders, up to three "
                                             "levels deep."));
  auto* addFolder = smallButton(QStringLiteral("Add folder\u2026"), StudioButtonStyle::Kind::glass);
  addFolder->setObjectName(QStringLiteral("addFolder"));
  connect(addFolder, &QAbstractButton::clicked, this, &SettingsScreen::pickFolders);
  watched_->addAction(addFolder);
  // The card's own row layout is kept so that refreshFolders() can empty and refill it without
  // making the card again.
  watchedRows_ = watched_->rows();
  cards->addWidget(watched_);

  suggested_ =
      new SettingsCard(QStringLiteral("Suggested folders"), QStringLiteral("folder.badge.plus"), StudioTone::neutral,
                       QStringLiteral("Folders where you've run Claude Code or Codex, found from their "
                                      "session history."));
  suggestedRows_ = suggested_->rows();
  cards->addWidget(suggested_);

  auto* servers =
      new SettingsCard(QStringLiteral("Servers left behind"), QStringLiteral("stop.circle"), StudioTone::neutral,
                       QStringLiteral("Only dev servers whose agent session or terminal has closed. "
                                      "Protected ports are never touched."));
  auto* autoStop =
      new SettingRow(QStringLiteral("Stop them automatically"), QStringLiteral("After their session ends"));
  autoStop->addControl(bindToggle(&AppSettings::autoStopStrayServers, "autoStopStrayServers"));
  servers->addRow(autoStop);
  auto* hours = new SettingRow(QStringLiteral("Once they've run for"));
  auto* hoursStepper = bindStepper(&AppSettings::autoStopAfterHours, "autoStopAfterHours", 1, 72,
                                   QStringLiteral("hour"), QStringLiteral("hours"));
  // Records that the stepper is usable only while the switch above it is on. refresh() applies
  // this, and since the switch's handler ends in refresh(), flipping it enables or disables the
  // stepper at once.
  enabledBy_.emplace_back(hoursStepper, &AppSettings::autoStopStrayServers);
  hours->addControl(hoursStepper);
  servers->addRow(hours);
  cards->addWidget(servers);

  auto* ports = new SettingsCard(QStringLiteral("Protected ports"), QStringLiteral("lock"), StudioTone::neutral,
                                 QStringLiteral("Lanternwick never stops anything listening on these. Databases and "
                                                "caches are protected by default."));
  resetPorts_ = smallButton(QStringLiteral("Reset"), StudioButtonStyle::Kind::ghost);
  resetPorts_->setAccessibleName(QStringLiteral("Reset protected ports"));
  connect(resetPorts_, &QAbstractButton::clicked, this, &SettingsScreen::resetPorts);
  ports->addAction(resetPorts_);
  auto* block = new QWidget;
  auto* blockLayout = new QVBoxLayout(block);
  blockLayout->setContentsMargins(16, 12, 16, 12);
  blockLayout->setSpacing(12);
  chips_ = new QWidget(block);
  // The layout installs itself on chips_ through its parent argument, so the pointer is not kept
  // and later code reaches it as chips_->layout().
  new FlowLayout(6, chips_);
  chips_->layout()->setContentsMargins(0, 0, 0, 0);
  blockLayout->addWidget(chips_);
  auto* entry = new QHBoxLayout;
  entry->setSpacing(8);
  // The field takes all the width the button leaves.
  portField_ = new SearchField(QStringLiteral("Port number, like 8080"), QString(), 200, std::nullopt, false, block);
  // Lifts any maximum width the field has; with the Expanding policy and stretch 1 below, it can
  // then grow to fill the line.
  portField_->setMaximumWidth(QWIDGETSIZE_MAX);
  portField_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  addPort_ = new StudioButton(QStringLiteral("Add port"),
                              {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::regular}, block);
  entry->addWidget(portField_, 1, Qt::AlignVCenter);
  entry->addWidget(addPort_, 0, Qt::AlignVCenter);
  blockLayout->addLayout(entry);
  // The button's state is worked out again on each edit, and also in refreshPorts(), because the
  // answer depends on the pack and the stored ports as well as on the text.
  connect(portField_, &SearchField::textChanged, this, [this] { addPort_->setEnabled(canAddPort()); });
  // Return reaches addPort() even while the button is disabled, so addPort() checks the text again
  // itself.
  connect(portField_->edit(), &QLineEdit::returnPressed, this, &SettingsScreen::addPort);
  connect(addPort_, &QAbstractButton::clicked, this, &SettingsScreen::addPort);
  ports->addRow(block);
  cards->addWidget(ports);

  auto* cleanup = new SettingsCard(
      QStringLiteral("Cleanup"), QStringLiteral("sparkles"), StudioTone::neutral,
      QStringLiteral("Weekly cleanup only clears what Disk marks as safe: worktrees with no changes that are merged or "
                     "long untouched (removed with git, branches kept), and build output in projects you haven't "
                     "touched (moved to the Trash). Transcripts, caches, and anything else that needs a look are left "
                     "for you. Disk only suggests things older than these."));
  auto* weekly = new SettingRow(QStringLiteral("Clear safe leftovers once a week"));
  weekly->addControl(bindToggle(&AppSettings::autoCleanWeekly, "autoCleanWeekly"));
  cleanup->addRow(weekly);
  // One line per age limit: its label, the settings field, the object name the stepper is found
  // by, and the range it accepts. All of them are counted in days. Transcripts start at 7 where
  // the other two start at 1.
  struct Age {
    const char* label;
    std::int64_t AppSettings::*field;
    const char* name;
    std::int64_t lower;
    std::int64_t upper;
  };
  const Age ages[] = {
      {"Worktrees untouched for", &AppSettings::worktreeAgeDays, "worktreeAgeDays", 1, 365},
      {"Build output untouched for", &AppSettings::buildOutputAgeDays, "buildOutputAgeDays", 1, 365},
      {"Transcripts older than", &AppSettings::transcriptAgeDays, "transcriptAgeDays", 7, 730},
  };
  for (const Age& age : ages) {
    auto* row = new SettingRow(QString::fromUtf8(age.label));
    row->addControl(
        bindStepper(age.field, age.name, age.lower, age.upper, QStringLiteral("day"), QStringLiteral("days")));
    cleanup->addRow(row);
  }
  auto* lowSpace = new SettingRow(QStringLiteral("Warn when free space is under"));
  // The range starts at 0 because 0 is the off value, as the tooltip says. The singular and plural
  // are both GB, so the unit reads the same for 1 and for 500.
  auto* lowSpaceStepper = bindStepper(&AppSettings::lowSpaceWarningGB, "lowSpaceWarningGB", 0, 500,
                                      QStringLiteral("GB"), QStringLiteral("GB"));
  const QString offHelp = QStringLiteral("0 turns the warning off");
  lowSpaceStepper->setToolTip(offHelp);
  lowSpaceStepper->field()->setToolTip(offHelp);
  lowSpace->addControl(lowSpaceStepper);
  cleanup->addRow(lowSpace);
  cards->addWidget(cleanup);
  return left;
}

// Makes the General, Notifications and Updates cards. As on the left, text that can change, such
// as the shortcut's hint and the rule pack's detail, is left for refresh() to fill in.
QWidget* SettingsScreen::makeRightColumn() {
  auto* right = new QWidget;
  auto* cards = new QVBoxLayout(right);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(14);

  auto* general = new SettingsCard(QStringLiteral("General"), QStringLiteral("gearshape"), StudioTone::neutral);
  auto* appearanceRow = new SettingRow(QStringLiteral("Appearance"));
  const QString mode = qText(toText(model_.preferences().appearance()));
  // The first text of each pair is the tab's value. It is matched against the stored choice's text
  // here and passed to chooseAppearance() on a click, so changing one affects both directions.
  appearance_ = new StudioTabs({{QStringLiteral("auto"), QStringLiteral("Auto")},
                                {QStringLiteral("light"), QStringLiteral("Light")},
                                {QStringLiteral("dark"), QStringLiteral("Dark")}},
                               mode);
  connect(appearance_, &StudioTabs::selectionChanged, this,
          [this](const QVariant& value) { chooseAppearance(value.toString()); });
  appearanceRow->addControl(appearance_);
  general->addRow(appearanceRow);

  shortcutRow_ = new SettingRow(QStringLiteral("Open Lanternwick from anywhere"));
  shortcut_ = new ShortcutButton;
  connect(shortcut_, &ShortcutButton::chosen, this, &SettingsScreen::chooseHotKey);
  shortcutRow_->addControl(shortcut_);
  general->addRow(shortcutRow_);

  auto* launch = new SettingRow(QStringLiteral("Launch at login"));
  // Not made with bindToggle(), because this setting goes through the model's setLaunchAtLogin(),
  // which may refuse. refresh() therefore sets this switch separately from the bound ones.
  launchAtLogin_ = new StudioToggle(QString());
  launchAtLogin_->setObjectName(QStringLiteral("launchAtLogin"));
  launchAtLogin_->setAccessibleName(QStringLiteral("Launch at login"));
  connect(launchAtLogin_, &QAbstractButton::toggled, this, [this](bool on) {
    model_.setLaunchAtLogin(on);
    refresh();  // a refusal leaves the record as it was: the switch follows it back
  });
  launch->addControl(launchAtLogin_);
  general->addRow(launch);
  cards->addWidget(general);

  auto* notifications = new SettingsCard(QStringLiteral("Notifications"), QStringLiteral("bell"), StudioTone::neutral);
  struct Switch {
    const char* label;
    const char* detail;
    bool AppSettings::*field;
    const char* name;
  };
  // Each line becomes a row whose switch is bound to the named field; an empty detail means the
  // row has only its label. Adding a notification switch takes a line here and a bool in
  // AppSettings.
  const Switch switches[] = {
      {"A server left running for 4+ hours", "", &AppSettings::notifyStrayServers, "notifyStrayServers"},
      {"A new config issue, or one after a tool update", "", &AppSettings::notifyConfigIssues, "notifyConfigIssues"},
      {"A weekly disk summary", "", &AppSettings::notifyWeeklyDisk, "notifyWeeklyDisk"},
      {"Running low on disk space", "", &AppSettings::notifyLowSpace, "notifyLowSpace"},
      {"An agent is waiting on you", "Also counted on the tray icon.", &AppSettings::notifyWaitingAgents,
       "notifyWaitingAgents"},
  };
  for (const Switch& entry : switches) {
    auto* row = new SettingRow(QString::fromUtf8(entry.label), QString::fromUtf8(entry.detail));
    row->addControl(bindToggle(entry.field, entry.name));
    notifications->addRow(row);
  }
  auto* waited = new SettingRow(QStringLiteral("Once it's waited for"));
  auto* minutes = bindStepper(&AppSettings::waitingAlertMinutes, "waitingAlertMinutes", 1, 30, QStringLiteral("minute"),
                              QStringLiteral("minutes"));
  // The waiting time can be edited only while the waiting-agent notification is on.
  enabledBy_.emplace_back(minutes, &AppSettings::notifyWaitingAgents);
  waited->addControl(minutes);
  notifications->addRow(waited);
  cards->addWidget(notifications);

  updates_ = new SettingsCard(QStringLiteral("Updates"), QStringLiteral("arrow.clockwise"), StudioTone::neutral);
  // Packages update the app, so its row has no button of its own.
  updates_->addRow(new SettingRow(QStringLiteral("Lanternwick"), qText(appVersionText(model_.context().build))));
  rulePackRow_ = new SettingRow(QStringLiteral("Rule pack"));
  auto* checkRules = smallButton(QStringLiteral("Check rules"), StudioButtonStyle::Kind::glass);
  checkRules->setAccessibleName(QStringLiteral("Check rules now"));
  // Nothing is shown from here: the outcome appears in the card's footer when rulePackStatus
  // changes and the subscription runs refresh().
  connect(checkRules, &QAbstractButton::clicked, this, [this] { model_.checkRulePackUpdate(); });
  rulePackRow_->addControl(checkRules);
  updates_->addRow(rulePackRow_);
  // A build without a privacy address gets no such row. The address is copied into the click
  // handler because the local optional is gone by the time anyone clicks.
  if (const auto url = privacyURL(model_.context().build)) {
    auto* privacy = new SettingRow(QStringLiteral("Privacy"), QStringLiteral("No analytics or tracking."));
    privacy->setObjectName(QStringLiteral("privacy"));
    auto* open = smallButton(QStringLiteral("Privacy policy"), StudioButtonStyle::Kind::glass);
    connect(open, &QAbstractButton::clicked, this, [this, url = *url] { model_.desktop().openURL(url); });
    privacy->addControl(open);
    updates_->addRow(privacy);
  }
  cards->addWidget(updates_);
  return right;
}

// Makes a switch tied to one bool of the settings record through a member pointer, so a single
// handler serves every such field. The name becomes the object name for findChild, and the entry
// in toggles_ lets refresh() set the switch later. The position is not set here; the constructor's
// refresh() does that.
StudioToggle* SettingsScreen::bindToggle(bool AppSettings::*field, const char* name) {
  auto* toggle = new StudioToggle(QString());
  toggle->setObjectName(QString::fromUtf8(name));
  toggles_.emplace_back(toggle, field);
  connect(toggle, &QAbstractButton::toggled, this, [this, field](bool on) {
    // Nothing is written when the model already holds this value.
    if (model_.settings().*field == on) return;
    // Copies the whole record and changes one field, so the other settings go back as they are
    // now, not as they were when the switch was made.
    AppSettings settings = model_.settings();
    settings.*field = on;
    model_.setSettings(std::move(settings));
    // Shows the stored record again, which also updates the steppers that this switch enables.
    refresh();
  });
  return toggle;
}

// The number counterpart of bindToggle(). The stepper gets its value at once from the stored
// record, with lower and upper as its limits and the two words as its unit.
StudioStepper* SettingsScreen::bindStepper(std::int64_t AppSettings::*field, const char* name, std::int64_t lower,
                                           std::int64_t upper, const QString& singular, const QString& plural) {
  auto* stepper = new StudioStepper(model_.storedSettings().*field, lower, upper, {singular, plural});
  stepper->setObjectName(QString::fromUtf8(name));
  steppers_.emplace_back(stepper, field);
  connect(stepper, &StudioStepper::valueChanged, this, [this, field](std::int64_t value) {
    // Stops the echo when refresh() sets the stepper: if that emits valueChanged with a value the
    // model already has, nothing is saved and refresh() is not entered again.
    if (model_.settings().*field == value) return;
    AppSettings settings = model_.settings();
    settings.*field = value;
    model_.setSettings(std::move(settings));
    refresh();
  });
  return stepper;
}

// The path for folder and port changes. Callers pass a complete record built from
// storedSettings(), since the whole record is replaced; the bound switches and steppers use
// setSettings() instead.
void SettingsScreen::save(AppSettings settings) {
  model_.saveSettings(std::move(settings));
  refresh();
}

// Writes the stored record into every control and makes the folder, suggestion and port rows
// again. It can run inside a control's own signal, so whatever it sets must not be taken for a
// user's change.
void SettingsScreen::refresh() {
  const AppSettings& settings = model_.storedSettings();
  for (auto& [toggle, field] : toggles_) {
    // Without the blocker, setChecked() would emit toggled and run the save handler for a change
    // the user did not make.
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(settings.*field);
  }
  // Steppers are not blocked as the switches are. Only those that differ from the record are set,
  // and the handler in bindStepper() ignores a value the model already has.
  for (auto& [stepper, field] : steppers_)
    if (stepper->value() != settings.*field) stepper->setValue(settings.*field);
  for (auto& [widget, field] : enabledBy_) widget->setEnabled(settings.*field);
  {
    // Unblocked, putting the switch back after a refusal would call setLaunchAtLogin() again from
    // its own handler.
    const QSignalBlocker blocker(launchAtLogin_);
    launchAtLogin_->setChecked(settings.launchAtLogin);
  }
  refreshFolders();
  refreshSuggestions();
  refreshPorts();
  refreshShortcut();
  refreshUpdates();
  // The folder and port rows were just made again.
  tabInReadingOrder(*this);
}

// Empties the card and makes one row per watched folder, or a single hint row when there are none.
// Remove leads back here through save() and refresh(), so a row can be cleared while its own
// button's click is still being handled.
void SettingsScreen::refreshFolders() {
  clearLayout(watchedRows_);
  const auto& folders = model_.storedSettings().watchedFolders;
  if (folders.empty()) {
    watchedRows_->addWidget(
        new SettingRow(QStringLiteral("No folders yet"), QStringLiteral("Add the folders where your projects live.")));
    return;
  }
  for (const std::string& folder : folders) {
    // displaySafeText() is for the label only. The count and the Remove handler use the folder as
    // stored, because the label may differ from the string that has to be found in the record.
    auto* row = new SettingRow(qText(displaySafeText(folder)),
                               qText(projectCountText(folder, model_.config().report(), model_.home())), true);
    auto* remove = smallButton(QStringLiteral("Remove"), StudioButtonStyle::Kind::ghost);
    remove->setAccessibleName("Remove " + row->label());
    connect(remove, &QAbstractButton::clicked, this, [this, folder] { removeFolder(folder); });
    row->addControl(remove);
    watchedRows_->addWidget(row);
  }
}

// Makes one row per suggestion and hides the whole card when there are none. Each handler holds
// its own copy of the suggestion, as the local list ends with this call.
void SettingsScreen::refreshSuggestions() {
  clearLayout(suggestedRows_);
  const auto suggestions = model_.suggestions();
  suggested_->setVisible(!suggestions.empty());
  for (const FolderSuggestion& suggestion : suggestions) {
    auto* row = new SettingRow(qText(displaySafeText(suggestion.folder)),
                               qText(projectCountText(suggestion.projectCount)), true);
    auto* hide = smallButton(QStringLiteral("Hide"), StudioButtonStyle::Kind::ghost);
    auto* add = smallButton(QStringLiteral("Add"), StudioButtonStyle::Kind::glass);
    hide->setAccessibleName("Hide " + row->label());
    add->setAccessibleName("Add " + row->label());
    connect(hide, &QAbstractButton::clicked, this, [this, suggestion] { hideSuggestion(suggestion); });
    connect(add, &QAbstractButton::clicked, this, [this, suggestion] { addSuggestion(suggestion); });
    row->addControl(hide);
    row->addControl(add);
    suggestedRows_->addWidget(row);
  }
}

void SettingsScreen::refreshPorts() {
  const AppSettings& settings = model_.storedSettings();
  // Reset has something to clear only when extra ports are stored, so it is hidden otherwise.
  resetPorts_->setVisible(!settings.extraProtectedPorts.empty());
  clearLayout(chips_->layout());
  // Which chips to show is worked out from the pack together with the settings, so without a pack
  // the area is hidden and stays empty.
  chips_->setVisible(model_.config().pack().has_value());
  if (model_.config().pack()) {
    for (const PortChip& chip : portChips(*model_.config().pack(), settings)) {
      const std::int64_t port = chip.port;
      chips_->layout()->addWidget(new PortToken(
          port, chip.isDefault, [this, port] { removePort(port); }, chips_));
    }
  }
  // The same text can become addable or stop being so when the ports or the pack change, with no
  // edit to trigger the field's own check.
  addPort_->setEnabled(canAddPort());
}

void SettingsScreen::refreshShortcut() {
  const ViewPreferences& preferences = model_.preferences();
  shortcut_->setChoice(preferences.hotKey());
  // When the shortcut can't be grabbed, the button is disabled and the row says why; once it can,
  // the empty detail removes that hint.
  const bool available = preferences.canGrabHotKey();
  shortcut_->setEnabled(available);
  shortcutRow_->setDetail(available ? QString() : qText(preferences.hotKeyUnavailableHint()));
}

void SettingsScreen::refreshUpdates() {
  rulePackRow_->setVisible(model_.config().pack().has_value());
  // The detail is read from the pack, so it is set only when there is one. The footer below is set
  // either way.
  if (model_.config().pack()) rulePackRow_->setDetail(qText(rulePackDetail(*model_.config().pack())));
  updates_->setFooter(qText(model_.config().rulePackStatus()));
}

// Passing null is allowed: pickFolders() then does nothing.
void SettingsScreen::setFolderPicker(std::shared_ptr<FolderPicker> picker) { picker_ = std::move(picker); }

void SettingsScreen::pickFolders() {
  // The desktop's dialog runs its own event loop: a second click meanwhile
  // opens nothing more.
  if (picking_ || !picker_) return;
  picking_ = true;
  const auto picked = picker_->pickFolders(this);
  // Cleared before the folders are added, so the guard covers only the time the dialog is open.
  picking_ = false;
  addPickedFolders(picked);
}

// No value means nothing was picked, and nothing is saved. The stored record is read afresh for
// each folder, so the second of two picked folders builds on the save of the first. A folder for
// which withPickedFolder() returns nothing is skipped and the rest still go on.
void SettingsScreen::addPickedFolders(const std::optional<std::vector<std::string>>& picked) {
  if (!picked) return;
  for (const std::string& folder : *picked) {
    if (auto changed = withPickedFolder(model_.storedSettings(), folder, model_.home())) save(std::move(*changed));
  }
}

void SettingsScreen::removeFolder(const std::string& folder) { save(withoutFolder(model_.storedSettings(), folder)); }

void SettingsScreen::hideSuggestion(const FolderSuggestion& suggestion) {
  save(withHiddenSuggestion(model_.storedSettings(), suggestion.folder));
}

// Adding goes through the model's addWatchedFolder() and not save(), so the page is refreshed here
// explicitly.
void SettingsScreen::addSuggestion(const FolderSuggestion& suggestion) {
  model_.addWatchedFolder(suggestion.folder);
  refresh();
}

bool SettingsScreen::canAddPort() const {
  const auto& pack = model_.config().pack();
  // The qualified name is needed: inside the class, canAddPort means this method, which hides the
  // free function. A missing pack is passed as null.
  return lanternwick::canAddPort(portField_->text().toStdString(), pack ? &*pack : nullptr, model_.storedSettings());
}

void SettingsScreen::addPort() {
  const auto& pack = model_.config().pack();
  const auto port = portToAdd(portField_->text().toStdString(), pack ? &*pack : nullptr, model_.storedSettings());
  // Text that gives no port stays in the field so that it can be corrected.
  if (!port) return;
  // The port is already worked out, so the text can go. Clearing it before save() means the
  // refresh that follows judges the button by the empty field.
  portField_->setText(QString());
  save(withPort(model_.storedSettings(), *port));
}

void SettingsScreen::removePort(std::int64_t port) { save(withoutPort(model_.storedSettings(), port)); }

// Clears only the extra ports; every other field keeps its stored value.
void SettingsScreen::resetPorts() {
  AppSettings settings = model_.storedSettings();
  settings.extraProtectedPorts.clear();
  save(std::move(settings));
}

// Updates the row directly after setting the preference, without waiting for the change
// notification.
void SettingsScreen::chooseHotKey(HotKeyChoice choice) {
  model_.preferences().setHotKey(choice);
  refreshShortcut();
}

HotKeyChoice SettingsScreen::hotKeyChoice() const { return model_.preferences().hotKey(); }

// Called both by the tabs and directly. A click has already moved the selection; a direct call has
// not, so the tabs are moved here, blocked so that they don't call this method a second time. The
// choice is then stored as a preference and applied to the running app. Text that names no choice
// is stored as automatic.
void SettingsScreen::chooseAppearance(const QString& mode) {
  if (appearance_->selection().toString() != mode) {
    const QSignalBlocker blocker(appearance_);
    appearance_->setSelection(mode);
  }
  model_.preferences().setAppearance(
      enumFromText<AppearanceChoice>(mode.toStdString()).value_or(AppearanceChoice::automatic));
  Appearance::shared().setMode(appearanceModeFromText(mode));
}

// Finds a card by its exact title, or returns null if there is none.
SettingsCard* SettingsScreen::card(const QString& title) const {
  for (SettingsCard* found : findChildren<SettingsCard*>())
    if (found->title() == title) return found;
  return nullptr;
}

// Returns the card's setting rows in layout order, and an empty list for an unknown title. Other
// items are skipped: the port block, for instance, is a plain QWidget, so it is never among them.
std::vector<SettingRow*> SettingsScreen::rows(const QString& cardTitle) const {
  std::vector<SettingRow*> found;
  SettingsCard* owner = card(cardTitle);
  if (owner == nullptr) return found;
  for (int index = 0; index < owner->rows()->count(); ++index) {
    auto* row = qobject_cast<SettingRow*>(owner->rows()->itemAt(index)->widget());
    if (row != nullptr) found.push_back(row);
  }
  return found;
}

std::vector<PortToken*> SettingsScreen::portTokens() const {
  std::vector<PortToken*> tokens;
  for (int index = 0; index < chips_->layout()->count(); ++index)
    if (auto* token = qobject_cast<PortToken*>(chips_->layout()->itemAt(index)->widget())) tokens.push_back(token);
  return tokens;
}

#ifdef LW_DEMO
DemoKeyOutcome SettingsScreen::applyDemoKey(std::string_view key, std::string_view value) {
  if (key == "port") {
    // A string_view need not end in a null character, so the length is passed along with the data.
    portField_->setText(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    return DemoKeyOutcome::applied();
  }
  if (key == "shortcut") {
    const auto choice = enumFromText<HotKeyChoice>(value);
    if (!choice)
      return DemoKeyOutcome::badValue("it is off, controlOptionCommandA, optionCommandA or controlOptionSpace");
    // Takes the same path as a pick from the menu, so the preference and the button's face both
    // change.
    chooseHotKey(*choice);
    return DemoKeyOutcome::applied();
  }
  if (key == "scroll") {
    QScrollBar* bar = scroll_->verticalScrollBar();
    if (value == "top" || value == "bottom") {
      bar->setValue(value == "top" ? bar->minimum() : bar->maximum());
      return DemoKeyOutcome::applied(nullptr, 100);
    }
    for (SettingsCard* found : findChildren<SettingsCard*>()) {
      // Compares titles in lowercase with hyphens for spaces: "Protected ports" becomes
      // "protected-ports".
      if (found->title().toLower().replace(QLatin1Char(' '), QLatin1Char('-')).toStdString() != value) continue;
      // Maps the card's top into the scrolled widget and stops 14 short, leaving the usual card
      // gap above it: a card at 500 scrolls to 486. The scroll bar limits the value to its own
      // range.
      bar->setValue(found->mapTo(scroll_->widget(), QPoint(0, 0)).y() - 14);
      return DemoKeyOutcome::applied(nullptr, 100);
    }
    return DemoKeyOutcome::badValue("it is top, bottom or a card's title with hyphens (protected-ports)");
  }
  return DemoKeyOutcome::unknown();
}
#endif

ShortcutButton::ShortcutButton(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  FocusRing::over(this, 6);
  auto* layout = new QHBoxLayout(this);
  // The wide right margin keeps the face clear of the arrow, which paintEvent() draws between 17.5
  // and 10.5 from the right edge.
  layout->setContentsMargins(8, 2, 22, 2);
  layout->setSpacing(0);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setChoice(HotKeyChoice::off);
}

// Swaps the face for the given choice: key caps, or the word Off when the choice has no keys. It
// emits nothing, so showing a stored choice can't be mistaken for a pick.
void ShortcutButton::setChoice(HotKeyChoice choice) {
  QStringList keys;
  for (const std::string& key : hotKeyCaps(choice)) keys << QString::fromStdString(key);
  setAccessibleName("Keyboard shortcut, " + QString::fromStdString(hotKeyLabel(choice)));
  // An unchanged face is kept. The null check matters for the first call, from the constructor:
  // the keys for off and the initial keys_ are both empty, and comparing them alone would leave
  // the button with no face.
  if (face_ != nullptr && keys == keys_) return;
  keys_ = keys;
  if (face_ != nullptr) {
    layout()->removeWidget(face_);
    // Deletion waits for the event loop, so the old face is not destroyed in the middle of an
    // event.
    face_->deleteLater();
  }
  if (keys_.isEmpty()) {
    face_ = new StudioText(QStringLiteral("Off"), Studio::font(12, StudioWeight::medium), Studio::ink,
                           StudioText::Lines::one, Qt::AlignLeft, this);
  } else {
    face_ = new KeyCaps(keys_, this);
  }
  // Lets clicks on the text or caps through to the button, whose mouseReleaseEvent() opens the
  // menu.
  face_->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout()->addWidget(face_);
  updateGeometry();
}

// Makes one entry per HotKeyChoice, each emitting chosen() with its own value. The face does not
// change here; the screen stores the choice and hands it back through setChoice().
StudioMenu* ShortcutButton::makeMenu() {
  auto* menu = new StudioMenu;
  for (HotKeyChoice choice : allCases<HotKeyChoice>()) {
    QAction* action = menu->addAction(QString::fromStdString(hotKeyLabel(choice)));
    connect(action, &QAction::triggered, this, [this, choice] { emit chosen(choice); });
  }
  return menu;
}

void ShortcutButton::popUp() {
  if (!isEnabled()) return;
  // exec() returns only once the menu has closed, so an entry's handler runs while the menu is
  // alive, and the menu is deleted afterwards. It opens at the button's lower left corner.
  std::unique_ptr<StudioMenu> menu(makeMenu());
  menu->exec(mapToGlobal(QPoint(0, height())));
}

void ShortcutButton::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release, so pressing and then dragging off the button before letting go opens nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) popUp();
}

void ShortcutButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    popUp();
    return;
  }
  // Other keys go on to QWidget, so its usual handling still applies to them.
  QWidget::keyPressEvent(event);
}

void ShortcutButton::changeEvent(QEvent* event) {
  // The arrow is drawn fainter while disabled, so a change of state needs a repaint.
  if (event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}

// Draws only the arrow. The face is a child widget that paints itself, so the opacity set here
// does not dim it.
void ShortcutButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  // The menu's arrow: a small chevron at the right end.
  const double x = width() - 14;
  const double y = height() / 2.0;
  painter.setPen(QPen(Studio::color(Studio::ink3), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Two strokes meeting at the bottom: in a button 24 high they run from 10.5 down to 14 and back
  // up, 7 wide in all.
  painter.drawPolyline(QList<QPointF>{{x - 3.5, y - 1.5}, {x, y + 2}, {x + 3.5, y - 1.5}});
}

}  // namespace lanternwick
