/*
 * Registers the app environment for the widget tests and turns a widget into an image they can
 * read pixel by pixel, showing it first without putting it on screen.
 */
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include "Lanternwick/Testing/AppTesting.hpp"

#include <QCoreApplication>
#include <QEnterEvent>

namespace lanternwick {
namespace {

// Runs during static initialisation, so the environment is registered before the tests start;
// GoogleTest takes ownership and deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

}  // namespace

QImage grabbed(QWidget& widget) {
  if (!widget.isVisible()) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
  }
  if (widget.size().isEmpty()) widget.resize(widget.sizeHint());
  // Delivers pending layout and update events first, so the picture shows the widget's latest
  // state.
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
