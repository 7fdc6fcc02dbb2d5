#pragma once

// Empties a layout: every item taken out, the layouts inside emptied too, and
// each widget hidden at once and deleted once control is back in the event
// loop, since the click being handled may have come from one of them.

class QLayout;

namespace lanternwick {

void clearLayout(QLayout* layout);

}  // namespace lanternwick
