// Renders gallery sheets and compares them with the reviewed images in
// Tests/Golden, allowing a small difference per pixel (anti-aliasing). After
// a deliberate change of the look, LW_UPDATE_GOLDEN=1 rewrites the images;
// look at them before committing.

#include "Lanternwick/Gallery/Gallery.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace lanternwick {
namespace {

// The largest difference allowed in one channel: 8 passes, 9 counts as differing.
constexpr int tolerance = 8;

// The pointer leads into the list that gallerySheets() gives, so that list has to outlive this
// call. An unknown name gives null.
const GallerySheet* sheetNamed(const QString& name) {
  for (const GallerySheet& sheet : gallerySheets()) {
    if (sheet.name == name) return &sheet;
  }
  return nullptr;
}

TEST(DesignSystemGoldenTests, SheetsMatchTheReviewedImages) {
  // Being set is enough, whatever the value: LW_UPDATE_GOLDEN=0 rewrites the images too.
  const bool update = std::getenv("LW_UPDATE_GOLDEN") != nullptr;
  for (const char* name : {"buttons", "controls", "marks", "page"}) {
    for (const bool dark : {false, true}) {
      const QString file = QStringLiteral("%1-%2.png").arg(QLatin1String(name), dark ? "dark" : "light");
      SCOPED_TRACE(file.toStdString());
      const GallerySheet* sheet = sheetNamed(QString::fromLatin1(name));
      ASSERT_NE(sheet, nullptr);
      const QImage actual = renderSheet(*sheet, dark).convertToFormat(QImage::Format_ARGB32);
      // Puts the shared appearance back to light, whatever rendering left it in.
      Appearance::shared().setMode(AppearanceMode::light);
      const QString path = QDir(QStringLiteral(LW_GOLDEN_DIR)).filePath(file);
      if (update) {
        // An updating run compares nothing, so it passes once the images are saved.
        ASSERT_TRUE(actual.save(path));
        continue;
      }
      const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
      ASSERT_FALSE(expected.isNull()) << "missing " << path.toStdString();
      // The loop reads both images at the same coordinates, so unequal sizes have to stop here.
      ASSERT_EQ(actual.size(), expected.size());
      int worst = 0, differing = 0;
      QPoint worstAt;
      for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
          const QRgb a = actual.pixel(x, y), b = expected.pixel(x, y);
          // The largest channel counts, not the sum: 5 off in all four passes, 9 off in one does
          // not.
          const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                           std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
          if (difference > tolerance) ++differing;
          if (difference > worst) {
            worst = difference;
            worstAt = {x, y};
          }
        }
      }
      // One pixel past the tolerance is enough to fail.
      EXPECT_EQ(differing, 0) << "largest difference " << worst << " at (" << worstAt.x() << ", " << worstAt.y() << ")";
    }
  }
}

}  // namespace
}  // namespace lanternwick
