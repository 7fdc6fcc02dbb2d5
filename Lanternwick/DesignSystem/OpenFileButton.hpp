#pragma once

// The button that opens a file in the user's editor at a line: "Open" with
// an outward arrow, small glass. The design system knows nothing of editors:
// the caller passes what opens the file (the model's openInEditor).

#include "Lanternwick/DesignSystem/StudioButton.hpp"

#include <functional>
#include <optional>

namespace lanternwick {

using OpenInEditor = std::function<void(const QString& path, int line)>;

// "Open {path} at line {line} in your editor", the display path standing in
// for the path when given.
QString openFileToolTip(const QString& path, int line, const std::optional<QString>& displayPath = std::nullopt);

StudioButton* makeOpenFileButton(const QString& path, int line, const std::optional<QString>& displayPath,
                                 OpenInEditor open, QWidget* parent = nullptr);

}  // namespace lanternwick
