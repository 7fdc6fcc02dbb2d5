#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace lanternwick {
namespace {

class WidgetTestEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<TemporaryFolder>();
    const std::string& home = folder_->path();
    ::mkdir((home + "/run").c_str(), 0700);
    const std::pair<const char*, std::string> variables[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"XDG_STATE_HOME", home + "/.local/state"},
        {"XDG_RUNTIME_DIR", home + "/run"},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"TZ", "UTC"},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", "C.UTF-8"},
        {"LW_REDUCE_MOTION", "1"},
    };
    for (const auto& [name, value] : variables) ::setenv(name, value.c_str(), 1);
    // The tests never reach the desktop's session bus or its portal.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    static int argc = 1;
    static char name[] = "lanternwick-tests";
    static char* argv[] = {name, nullptr};
    application_ = new QApplication(argc, argv);
    ASSERT_TRUE(Studio::registerFonts());
    Appearance::shared().setMode(AppearanceMode::light);
  }

  // Qt releases its font database with the application.
  void TearDown() override {
    delete application_;
    application_ = nullptr;
    folder_.reset();
  }

 private:
  std::unique_ptr<TemporaryFolder> folder_;
  QApplication* application_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WidgetTestEnvironment);

}  // namespace

QImage grabbed(QWidget& widget) {
  if (!widget.isVisible()) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
  }
  if (widget.size().isEmpty()) widget.resize(widget.sizeHint());
  QCoreApplication::processEvents();
  QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  return image;
}

QColor pixelAt(QWidget& widget, QPoint point) { return grabbed(widget).pixelColor(point); }

void hoverOver(QWidget& widget) {
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(&widget, &enter);
}

::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance) {
  const int differences[] = {actual.red() - expected.red(), actual.green() - expected.green(),
                             actual.blue() - expected.blue(), actual.alpha() - expected.alpha()};
  for (int difference : differences) {
    if (std::abs(difference) > tolerance) {
      return ::testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not within "
                                           << tolerance << " of " << expected.name(QColor::HexArgb).toStdString();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lanternwick
