#pragma once

// A model on the machine's own services whose temporary home holds one old
// tool cache (1.5 MB, untouched since 2020) that the pack lets the cleanup
// move to the Trash: the start of every test of a real cleanup.

#include "Lanternwick/Model/ServiceFactory.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

namespace lanternwick {

inline ModelHarness::Options oldToolCacheHome() {
  RulePack pack;
  PackageCacheSpec cache;
  cache.id = "tools";
  cache.name = "Tool cache";
  cache.paths = {"~/.cache/tools"};
  cache.trash = true;
  pack.defaults.packageCaches = {cache};
  return ModelHarness::Options{
      .pack = pack,
      .realServices = std::make_shared<SystemServiceFactory>(),
      .prepareHome =
          [](const std::string& home) {
            auto old = [](const std::string& path) {
              const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
              ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
            };
            QDir().mkpath(QString::fromStdString(home + "/.cache/tools"));
            std::ofstream(home + "/.cache/tools/blob") << std::string(1'500'000, 'x');
            old(home + "/.cache/tools/blob");
            old(home + "/.cache/tools");
          },
  };
}

}  // namespace lanternwick
