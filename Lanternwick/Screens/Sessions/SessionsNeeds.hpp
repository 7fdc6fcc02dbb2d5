#pragma once

// What the Sessions screens use beside the sessions area: the shared context
// (the home folder, the clock, the scheduler), the desktop, the configuration
// area (the loaded pack's prices and the tools' names, and when the pack
// changes), the servers area (each process's CPU samples), the view
// preferences (the usage range), and the count of live screens shown, which
// starts and stops the server refreshes.

#include <functional>

namespace lanternwick {

class ConfigArea;
class Desktop;
class ServersArea;
class ViewPreferences;
struct ModelContext;

struct SessionsNeeds {
  const ModelContext& context;
  Desktop& desktop;
  ConfigArea& config;
  ServersArea& servers;
  ViewPreferences& preferences;
  std::function<void()> viewerAppeared;
  std::function<void()> viewerDisappeared;
};

}  // namespace lanternwick
