#pragma once

// A compact count split for a readout: the figure ("1.2") and the unit after
// it ("K"), so the unit can be drawn smaller beside the figure.

#include <QString>

#include <cstdint>

namespace lanternwick {

// The leading run of `compactNumber` made of numbers (any script), "." and ",".
QString readoutNumber(std::int64_t value);
// What follows that run, possibly empty.
QString readoutUnit(std::int64_t value);

}  // namespace lanternwick

namespace lanternwick {

struct CompactTexts;
// The design system's short texts for the sessions presenters.
const CompactTexts& compactTexts();

}  // namespace lanternwick
