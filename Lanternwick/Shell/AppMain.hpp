#pragma once

// Lanternwick: the tray utility and its windows. A start while another runs
// in this session hands its arguments to that one and ends. The command line
// is read before anything of the desktop starts (see Shell/CommandLine.hpp):
// --help, --version, the queries of the running app and anything handed to
// it need no display.
//
// The program's entry is all this is called from: Shell/main.cpp for the app,
// Demo/DemoMain.cpp for a build with the screen kit, which hands in its run.

#include <QStringList>

#include <functional>

namespace lanternwick {

// The screen kit's run of the app, given what followed the program's name
// (see Demo/DemoRunner.hpp); answers the exit status.
using DemoEntry = std::function<int(const QStringList& arguments)>;

// Runs the app; with `demo`, --demo-state is taken and handed to it.
int runApp(int argc, char** argv, const DemoEntry& demo);

}  // namespace lanternwick
