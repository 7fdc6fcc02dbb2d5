#include "Lanternwick/Model/Sessions/SessionsArea.hpp"

namespace lanternwick {

SessionsArea::SessionsArea(ModelContext& context, QObject* parent) : Area(parent), context_(context) {}

}  // namespace lanternwick
