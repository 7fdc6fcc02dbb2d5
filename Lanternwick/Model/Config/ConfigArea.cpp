#include "Lanternwick/Model/Config/ConfigArea.hpp"

namespace lanternwick {

ConfigArea::ConfigArea(ModelContext& context, QObject* parent)
    : Area(parent), context_(context),
      configHistory_(std::make_unique<ConfigHistory>(context.stateFolder + "/ConfigHistory")) {}

ConfigArea::~ConfigArea() { stopWatching(); }

QFuture<void> ConfigArea::runCheck(const std::vector<std::string>& watchedFolders) {
  if (!pack_ || isChecking_) return QtFuture::makeReadyFuture();
  if (!checker_) checker_ = context_.services.configChecker(*pack_, context_.home);
  setIsChecking(true);
  auto job = context_.tasks.run(Priority::userInitiated,
                                [checker = checker_, folders = watchedFolders] { return checker->run(folders); });
  return Tasks::apply(job, this, [this](DoctorReport report) {
    setReport(std::move(report));
    setIsChecking(false);
  });
}

void ConfigArea::startWatching(std::vector<std::string> paths, ServiceFactory::WatchFilter filter,
                               ServiceFactory::WatchHandler handler) {
  stopWatching();
  watcher_ = context_.services.fileWatcher(std::move(paths), std::move(filter), std::move(handler));
  if (watcher_) watcher_->start();
  touch(Field::watcher);
}

void ConfigArea::stopWatching() {
  if (!watcher_) return;
  watcher_->stop();
  watcher_.reset();
}

}  // namespace lanternwick
