#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include "LanternwickKit/System/SettingsStore.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace lanternwick {

ModelHarness::ModelHarness(Options options)
    : home_(folder_.path().toStdString() + "/home"), log_(std::make_shared<CallLog>()),
      clock_(std::make_shared<ManualClock>(options.start)) {
  QDir().mkpath(QString::fromStdString(home_));
  if (options.prepareHome) options.prepareHome(home_);
  for (auto& pool : pools_) pool.setMaxThreadCount(4);
  tasks_ = std::make_shared<Tasks>(pools_[0], pools_[1], pools_[2]);
  services_ = std::make_shared<FakeServiceFactory>(log_);
  defaults_ = std::make_shared<UserDefaults>(folder_.path().toStdString() + "/defaults.json");
  if (options.storedSettings) SettingsStore(*defaults_).save(*options.storedSettings);
  build_ = std::make_shared<FakeBuildInfo>();
  build_->keys = options.buildKeys;
  services_->settings.installedPack = options.installedPack;
  notifier_ = std::make_shared<RecordingNotifier>();
  widget_ = std::make_shared<RecordingWidgetWriter>();
  editor_ = std::make_shared<RecordingEditor>();
  autostart_ = std::make_shared<FakeAutostart>();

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
      .widget = widget_,
      .editor = editor_,
      .autostart = autostart_,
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
  for (auto& pool : pools_) pool.waitForDone();
}

bool ModelHarness::settle() {
  QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    bool idle = true;
    for (auto& pool : pools_) idle = idle && pool.activeThreadCount() == 0;
    if (idle) {
      // Deliver what the last jobs posted; done when that started nothing new.
      for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
      }
      bool stillIdle = true;
      for (auto& pool : pools_) stillIdle = stillIdle && pool.activeThreadCount() == 0;
      if (stillIdle) return true;
    }
    QThread::msleep(1);
  }
  return false;
}

void ModelHarness::deliver() {
  for (int round = 0; round < 3; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

bool ModelHarness::deliverUntil(const std::function<bool()>& condition) {
  QDeadlineTimer deadline(5000);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    deliver();
    QThread::msleep(1);
  }
  return true;
}

void ModelHarness::advance(double seconds) {
  clock_->advance(seconds);
  settle();
}

}  // namespace lanternwick
