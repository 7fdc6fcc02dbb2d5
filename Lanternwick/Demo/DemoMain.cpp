// Lanternwick's entry in a build with the screen kit: the app, and
//
//   lanternwick --demo-state FILE … --grab OUT.png   (see Demo/DemoRunner.hpp)

#include "Lanternwick/Demo/DemoRunner.hpp"
#include "Lanternwick/Shell/AppMain.hpp"

#include <cstdio>

int main(int argc, char** argv) {
  return lanternwick::runApp(argc, argv, [](const QStringList& arguments) {
    auto run = lanternwick::parseDemoRun(arguments);
    if (!run) {
      std::fprintf(stderr, "lanternwick: %s\n", run.error().c_str());
      return 2;
    }
    return lanternwick::runDemo(*run);
  });
}
