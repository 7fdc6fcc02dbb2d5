#pragma once

// The screen each section of the main window shows, made from one table with
// one line per section.

#include "Lanternwick/Model/Section.hpp"
#include "Lanternwick/Screens/Config/ConfigLinks.hpp"
#include "Lanternwick/Screens/Sessions/SessionsNeeds.hpp"

#include <QWidget>

namespace lanternwick {

class AppModel;

using ScreenMaker = QWidget* (*)(AppModel& model, QWidget* parent);

// The maker of a section's screen (never null: every section has one).
ScreenMaker screenMaker(Section section);
QWidget* makeScreen(Section section, AppModel& model, QWidget* parent = nullptr);

// What the Config section's views take from the root.
ConfigLinks configLinks(AppModel& model);
// What the Sessions screens take from the root beside its sessions area.
SessionsNeeds sessionsNeeds(AppModel& model);

}  // namespace lanternwick
