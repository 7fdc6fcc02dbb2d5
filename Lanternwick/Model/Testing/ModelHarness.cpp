/*
 * Builds an `AppModel` on fakes, a manual clock and three thread pools, with its files in a folder
 * of the harness's own, and gives tests ways to run it step by step. Jobs run on the pools and
 * their results arrive through the Qt event loop, which turns only while a test calls in here.
 * `settle` fits when all jobs can finish; with a job held at a gate, `deliverUntil` and
 * `poolsIdle` are the ones to use.
 */
#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include "LanternwickKit/System/SettingsStore.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace lanternwick {

ModelHarness::ModelHarness(Options options)
    : home_(folder_.path().toStdString() + "/home"),
      log_(std::make_shared<CallLog>()),
      clock_(std::make_shared<ManualClock>(options.start)) {
  QDir().mkpath(QString::fromStdString(home_));
  if (options.prepareHome) options.prepareHome(home_);
  // A job held at a gate keeps its thread, so a fixed number lets others in the same pool run
  // beside it even on a machine with one core.
  for (auto& pool : pools_) pool.setMaxThreadCount(4);
  tasks_ = std::make_shared<Tasks>(pools_[0], pools_[1], pools_[2]);
  services_ = std::make_shared<FakeServiceFactory>(log_);
  defaults_ = std::make_shared<UserDefaults>(folder_.path().toStdString() + "/defaults.json");
  // Saved before `prepareDefaults`, which can therefore change or replace what is stored here.
  if (options.storedSettings) SettingsStore(*defaults_).save(*options.storedSettings);
  if (options.prepareDefaults) options.prepareDefaults(*defaults_);
  build_ = std::make_shared<FakeBuildInfo>();
  build_->keys = options.buildKeys;
  services_->settings.installedPack = options.installedPack;
  notifier_ = std::make_shared<RecordingNotifier>();
  widget_ = std::make_shared<RecordingWidgetWriter>();
  editor_ = std::make_shared<RecordingEditor>();
  autostart_ = std::make_shared<FakeAutostart>();
  hotKey_ = std::make_shared<RecordingHotKey>();
  desktop_ = std::make_shared<RecordingDesktop>();

  // One manual clock serves as both clock and scheduler, so time and timers move together. The
  // fakes exist even where a real service is used, so the gates can still be read.
  AppModel::Dependencies dependencies{
      .home = home_,
      .stateFolder = folder_.path().toStdString() + "/state",
      .clock = clock_,
      .scheduler = clock_,
      .tasks = tasks_,
      .services = options.realServices ? options.realServices : std::shared_ptr<ServiceFactory>(services_),
      .defaults = defaults_,
      .build = build_,
      .notifier = notifier_,
      .widget = options.realWidget ? options.realWidget : std::shared_ptr<WidgetWriter>(widget_),
      .editor = editor_,
      .autostart = options.realAutostart ? options.realAutostart : std::shared_ptr<Autostart>(autostart_),
      .desktop = desktop_,
      .hotKey = hotKey_,
  };
  if (options.pack) {
    dependencies.bundledPack = std::move(*options.pack);
  } else {
    dependencies.bundledPack = std::unexpected(std::string("The built-in rule pack is missing."));
  }
  model_ = std::make_unique<AppModel>(std::move(dependencies));
}

ModelHarness::~ModelHarness() {
  // Jobs still held at a gate would wait for ever: let them through, then
  // let them finish before the fakes they use go.
  {
    for (auto& [kind, gate] : services_->settings.gates)
      if (gate) gate->open();
  }
  model_.reset();
  // Has no time limit, so a gate left closed above would block here for good.
  for (auto& pool : pools_) pool.waitForDone();
}

// A job held at a gate keeps its thread active, so this then takes the full five seconds and
// returns false.
bool ModelHarness::settle() {
  // Done when the pools are idle and a few turns of the event loop in a row
  // found nothing to deliver: a result delivered may start the next job,
  // and that job's result must be delivered too.
  QDeadlineTimer deadline(5000);
  int quietTurns = 0;
  while (!deadline.hasExpired()) {
    const bool delivered = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
    bool idle = true;
    // A job can post its result after the events were handled and be gone before this count, so
    // one quiet turn proves nothing.
    for (auto& pool : pools_) idle = idle && pool.activeThreadCount() == 0;
    quietTurns = idle && !delivered ? quietTurns + 1 : 0;
    if (quietTurns >= 3) return true;
    if (!idle) QThread::msleep(1);
  }
  return false;
}

// Takes threads waiting at gates as idle: with 3 active and 2 held it returns false, with 2 and 2
// true.
bool ModelHarness::poolsIdle() const {
  int active = 0;
  for (auto& pool : pools_) active += pool.activeThreadCount();
  int held = 0;
  for (const auto& [kind, gate] : services_->settings.gates)
    if (gate) held += gate->waiting();
  return active <= held;
}

void ModelHarness::deliver() {
  // Handling one event may post another, so one round could leave some behind.
  for (int round = 0; round < 3; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

bool ModelHarness::deliverEventually(const std::function<bool()>& condition) {
  // Twelve tries of five seconds give a slow machine up to about a minute.
  for (int round = 0; round < 12; ++round)
    if (deliverUntil(condition)) return true;
  return false;
}

bool ModelHarness::deliverUntil(const std::function<bool()>& condition) {
  QDeadlineTimer deadline(5000);
  // Checked before anything is delivered, so a condition that already holds returns without
  // turning the event loop.
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    deliver();
    QThread::msleep(1);
  }
  return true;
}

void ModelHarness::advance(double seconds) {
  clock_->advance(seconds);
  // The result is dropped, so a test that needs to know whether everything finished calls `settle`
  // itself.
  settle();
}

}  // namespace lanternwick
