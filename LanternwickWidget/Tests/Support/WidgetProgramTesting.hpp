#pragma once

// The widget's tests run with a QApplication on the offscreen platform, HOME
// and the XDG folders in a temporary folder, UTC and C.UTF-8, made once per
// test program before the first test; they never reach the desktop's bus.

#include <QByteArray>
#include <QString>

namespace lanternwick::widget {

// The temporary home every test of the program shares.
QString testHome();

// Writes `bytes` to `path` the way the app does: a temporary file beside it,
// renamed into place.
void writeAtomically(const QString& path, const QByteArray& bytes);

// A snapshot file's text with these counts.
QByteArray snapshotJSON(int serversLeftBehind, int devServers = 1, int configErrors = 0, int configIssues = 0,
                        int liveSessions = 1, int workingSessions = 0);

}  // namespace lanternwick::widget
