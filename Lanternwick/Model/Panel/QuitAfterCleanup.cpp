#include "Lanternwick/Model/Panel/QuitAfterCleanup.hpp"

#include "Lanternwick/Model/AppModel.hpp"

#include <QMetaObject>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace lanternwick {

void quitAfterCleanup(AppModel& model, std::function<void()> quit) {
  if (!model.disk().isCleaning()) {
    quit();
    return;
  }
  static const char* waitingProperty = "lanternwickQuitWaitsForCleanup";
  if (model.property(waitingProperty).toBool()) return;
  model.setProperty(waitingProperty, true);
  model.disk().stopCleanup();
  auto connection = std::make_shared<QMetaObject::Connection>();
  using Field = DiskArea::Field;
  *connection = QObject::connect(&model.disk(), &DiskArea::changed, &model, [&model, connection, quit](Field field) {
    if (field != Field::isCleaning || model.disk().isCleaning()) return;
    QObject::disconnect(*connection);
    // The cleanup's ending records its results in the same turn, some of it
    // after it says it stopped cleaning: quit on a later turn.
    QTimer::singleShot(0, &model, [&model, quit] {
      model.setProperty(waitingProperty, false);
      quit();
    });
  });
}

}  // namespace lanternwick
