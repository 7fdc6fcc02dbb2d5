// The floor AppBudgetBenchmark measures the app against: an empty Qt Widgets
// window of the main window's size, started and painted, then its resident
// size. Links Qt Widgets only.
//
//   AppBudgetFloor

#include "bench/AppBudget/BudgetReport.hpp"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  using namespace lanternwick::budget;
  QApplication application(argc, argv);
  QWidget window;
  window.resize(1240, 820);
  FirstPaint firstPaint([&] {
    report("rss_start_kb", static_cast<double>(residentKilobytes()));
    QApplication::quit();
  });
  window.show();
  return application.exec();
}
