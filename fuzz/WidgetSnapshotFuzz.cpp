// Feeds arbitrary bytes to both readers of "widget.json": the app's own (the
// record it writes and reads back) and the widget's, a separate program with
// its own copy of the format. Beyond not crashing, it checks that whatever the
// app reads it writes back the same, that everything the app writes the widget
// reads with the same values, and that what the widget reads holds only
// counts that aren't negative and a valid moment.

#include "LanternwickKit/System/WidgetSnapshot.hpp"
#include "LanternwickWidget/WidgetSnapshot.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <QByteArray>
#include <QDateTime>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace lanternwick;

namespace {

void checkWidgetReads(const WidgetSnapshot& app) {
  const std::string json = app.json();
  const auto read = widget::decodeWidgetSnapshot(QByteArray(json.data(), static_cast<qsizetype>(json.size())));
  check(read.has_value());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(app.updated.time_since_epoch()).count();
  check(read->updated.toSecsSinceEpoch() == seconds);
  check(read->serversLeftBehind == app.serversLeftBehind && read->devServers == app.devServers);
  check(read->configErrors == app.configErrors && read->configIssues == app.configIssues);
  check(read->reclaimableBytes == app.reclaimableBytes);
  check(read->liveSessions == app.liveSessions && read->workingSessions == app.workingSessions);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto app = WidgetSnapshot::parse(text)) {
    auto again = WidgetSnapshot::parse(app->json());
    check(again.has_value() && *again == *app);
    // The app writes counts that aren't negative; the widget reads only those.
    const bool counts = app->serversLeftBehind >= 0 && app->devServers >= 0 && app->configErrors >= 0 &&
                        app->configIssues >= 0 && app->liveSessions >= 0 && app->workingSessions >= 0 &&
                        app->reclaimableBytes.value_or(0) >= 0;
    // The widget reads four-digit years, as the app writes them for any date it can meet.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(app->updated.time_since_epoch()).count();
    const bool plainYear = seconds >= -62'135'596'800 && seconds < 253'402'300'800;
    if (counts && plainYear) checkWidgetReads(*app);
  }

  if (auto shown = widget::decodeWidgetSnapshot(QByteArray(text.data(), static_cast<qsizetype>(text.size())))) {
    check(shown->updated.isValid());
    check(shown->serversLeftBehind >= 0 && shown->devServers >= 0 && shown->configErrors >= 0);
    check(shown->configIssues >= 0 && shown->liveSessions >= 0 && shown->workingSessions >= 0);
    check(shown->reclaimableBytes.value_or(0) >= 0);
  }
  return 0;
}
