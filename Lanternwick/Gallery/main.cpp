// Renders every sheet of the design-system gallery in the light and the dark
// appearance to PNG files: lanternwick-gallery <output folder>.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/Gallery/Gallery.hpp"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  const QString folder = arguments.size() > 1 ? arguments[1] : QStringLiteral("gallery");
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "Couldn't create the folder %s.\n", qPrintable(folder));
    return 1;
  }
  if (!lanternwick::Studio::registerFonts()) {
    std::fprintf(stderr, "The app's fonts could not be registered.\n");
    return 1;
  }
  // Stills: every motion lands at once, so a chart that draws itself in is
  // grabbed whole.
  lanternwick::Appearance::shared().setReduceMotion(true);
  int written = 0;
  for (const auto& sheet : lanternwick::gallerySheets()) {
    for (const bool dark : {false, true}) {
      const QString path = QDir(folder).filePath(sheet.name + (dark ? "-dark.png" : "-light.png"));
      if (!lanternwick::renderSheet(sheet, dark).save(path)) {
        std::fprintf(stderr, "Couldn't write %s.\n", qPrintable(path));
        return 1;
      }
      std::printf("%s\n", qPrintable(path));
      ++written;
    }
  }
  std::printf("Wrote %d gallery images into %s.\n", written, qPrintable(folder));
  return 0;
}
