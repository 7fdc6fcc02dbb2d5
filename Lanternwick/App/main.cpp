// The desktop app. Its screens are not built yet, so its window shows the
// design system that they will be drawn in.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/EndEditingOnClickOutside.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/Gallery/Gallery.hpp"

#include <QApplication>

#include <malloc.h>

int main(int argc, char** argv) {
  // A tray utility lives all day, and its checks parse on several threads:
  // with a heap per thread, glibc keeps tens of megabytes free at the end of
  // each one after a large file. One heap keeps the resident size flat
  // (bench/ResidentMemoryBenchmark) and costs the checks no measurable time.
  ::mallopt(M_ARENA_MAX, 1);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lanternwick"));
  lanternwick::Studio::registerFonts();
  lanternwick::Appearance::shared();
  lanternwick::EndEditingOnClickOutside::install();
  QWidget* window = lanternwick::makeGalleryPage();
  window->setWindowTitle(QStringLiteral("Lanternwick"));
  window->resize(1240, 820);
  window->setMinimumSize(900, 560);
  window->show();
  return application.exec();
}
