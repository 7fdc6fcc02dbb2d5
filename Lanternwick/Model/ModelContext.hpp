#pragma once

// What the areas share, handed to each by the root: the home folder, the
// state folder, time, the task pools, the services and the ways out. The
// root owns all of it and outlives every area.

#include "Lanternwick/Model/Clock.hpp"
#include "Lanternwick/Model/Seams.hpp"
#include "Lanternwick/Model/ServiceFactory.hpp"
#include "Lanternwick/Model/Tasks.hpp"
#include "LanternwickKit/Platform/UserDefaults.hpp"

#include <string>

namespace lanternwick {

struct ModelContext {
  std::string home;
  std::string stateFolder;
  const Clock& clock;
  Scheduler& scheduler;
  Tasks& tasks;
  ServiceFactory& services;
  UserDefaults& defaults;
  const BuildInfo& build;
  NotificationSink& notifier;
  WidgetWriter& widget;
  EditorLauncher& editor;
  Autostart& autostart;
};

}  // namespace lanternwick
