#include "Lanternwick/Model/Disk/DiskArea.hpp"

namespace lanternwick {

DiskArea::DiskArea(ModelContext& context, std::shared_ptr<SizeCache> sizeCache, QObject* parent)
    : Area(parent), context_(context), sizeCache_(std::move(sizeCache)),
      recentlyCleaned_(std::make_unique<RecentlyCleaned>(context.stateFolder + "/recently-cleaned.json")) {
  freedHistory_ = FreedSpaceHistory::load(context.stateFolder + "/freed-space.json");
}

}  // namespace lanternwick
