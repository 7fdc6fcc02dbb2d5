#include "Lanternwick/Model/Worktrees/WorktreesArea.hpp"

namespace lanternwick {

WorktreesArea::WorktreesArea(ModelContext& context, QObject* parent) : Area(parent), context_(context) {}

}  // namespace lanternwick
