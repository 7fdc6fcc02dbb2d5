#pragma once

// The screen each section of the main window shows, made from one table with
// one line per section.

#include "Lanternwick/Model/Section.hpp"
#include "Lanternwick/Screens/Config/ConfigView.hpp"
#include "Lanternwick/Screens/Config/HistoryView.hpp"
#include "Lanternwick/Screens/Sessions/SessionsScreen.hpp"

#include <QWidget>

namespace lanternwick {

class AppModel;

using ScreenMaker = QWidget* (*)(AppModel& model, QWidget* parent);

// The maker of a section's screen (never null: every section has one).
ScreenMaker screenMaker(Section section);
QWidget* makeScreen(Section section, AppModel& model, QWidget* parent = nullptr);

// What the Config section's views and the History tab take from the root,
// and what the Sessions screen and its views take beside the sessions area.
// A test that builds one of those views on its own fills it from these.
ConfigView::Inputs configInputs(AppModel& model);
HistoryView::Inputs historyInputs(AppModel& model);
SessionsScreen::Inputs sessionsInputs(AppModel& model);

}  // namespace lanternwick
