#pragma once

// A model built from fakes in a temporary home, on virtual time: for tests
// and the screen kit. Nothing it does stops a process, writes outside its
// folder or reads the real clock.
//
//   ModelHarness harness(pack);
//   harness.model().saveSettings(settings);
//   harness.settle();  // runs the pools dry and delivers their results

#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Testing/ModelFakes.hpp"

#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace lanternwick {

class ModelHarness {
 public:
  struct Options {
    std::optional<RulePack> pack;  // none: the model starts without a pack
    Date start =
        std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(15) + std::chrono::minutes(41);
    // Settings stored before the model starts; none: a first run.
    std::optional<AppSettings> storedSettings;
    // The services to use instead of the fakes (the machine's, for a test
    // of the whole road); `services()` is then an unused fake.
    std::shared_ptr<ServiceFactory> realServices;
    // The build's Info keys the model reads when it starts.
    std::map<std::string, std::string, std::less<>> buildKeys;
    // Lays out the home folder before the model starts.
    std::function<void(const std::string& home)> prepareHome;
    // Stores keys in the user defaults before the model reads them.
    std::function<void(UserDefaults& defaults)> prepareDefaults;
    // What an updater finds installed (none: the bundled pack).
    std::optional<RulePack> installedPack;
    // The widget snapshot's writer instead of the recording one (which
    // `widget()` then still returns, unused).
    std::shared_ptr<WidgetWriter> realWidget;
    // Launch at login instead of the fake one (which `autostart()` then
    // still returns, unused).
    std::shared_ptr<Autostart> realAutostart;
  };

  explicit ModelHarness(Options options);
  explicit ModelHarness(std::optional<RulePack> pack) : ModelHarness(Options{.pack = std::move(pack)}) {}
  ~ModelHarness();

  AppModel& model() { return *model_; }
  ManualClock& clock() { return *clock_; }
  FakeServiceFactory& services() { return *services_; }
  CallLog& log() { return *log_; }
  UserDefaults& defaults() { return *defaults_; }
  RecordingNotifier& notifier() { return *notifier_; }
  RecordingWidgetWriter& widget() { return *widget_; }
  RecordingEditor& editor() { return *editor_; }
  FakeAutostart& autostart() { return *autostart_; }
  RecordingHotKey& hotKey() { return *hotKey_; }
  RecordingDesktop& desktop() { return *desktop_; }
  FakeBuildInfo& build() { return *build_; }
  Tasks& tasks() { return *tasks_; }
  const std::string& home() const { return home_; }

  // Waits for every pool to run dry and delivers the results to the GUI
  // thread, until nothing is left to do (5 s at most); false when time ran out.
  bool settle();
  // True when no pool runs a job but those waiting at a gate.
  bool poolsIdle() const;
  // Delivers what has been posted to the GUI thread, without waiting for
  // jobs (some may be held at a gate).
  void deliver();
  // Delivers posted results until `condition` holds (5 s at most).
  bool deliverUntil(const std::function<bool()>& condition);
  // The same for the machine's own services, which take their time on a busy
  // machine: a minute at most.
  bool deliverEventually(const std::function<bool()>& condition);
  // Advances virtual time and settles.
  void advance(double seconds);
  // Destroys the model as quitting the app does, leaving the fakes and pools.
  void quit() { model_.reset(); }

 private:
  QTemporaryDir folder_;
  std::string home_;
  std::shared_ptr<CallLog> log_;
  std::shared_ptr<ManualClock> clock_;
  QThreadPool pools_[3];
  std::shared_ptr<Tasks> tasks_;
  std::shared_ptr<FakeServiceFactory> services_;
  std::shared_ptr<UserDefaults> defaults_;
  std::shared_ptr<FakeBuildInfo> build_;
  std::shared_ptr<RecordingNotifier> notifier_;
  std::shared_ptr<RecordingWidgetWriter> widget_;
  std::shared_ptr<RecordingEditor> editor_;
  std::shared_ptr<FakeAutostart> autostart_;
  std::shared_ptr<RecordingHotKey> hotKey_;
  std::shared_ptr<RecordingDesktop> desktop_;
  std::unique_ptr<AppModel> model_;
};

}  // namespace lanternwick
