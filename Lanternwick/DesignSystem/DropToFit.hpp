#pragma once

// A row's secondary parts (chips, counts) give their room to its key text
// first: every part is shown, then hidden from the last while the key text
// is still cut, the row laid out again after each.

#include <vector>

class QWidget;

namespace lanternwick {

class StudioText;

// `kept` and the parts lie in one widget's layout (the parts may sit in
// widgets of that layout).
void dropUntilWhole(const StudioText& kept, const std::vector<QWidget*>& parts);

}  // namespace lanternwick
