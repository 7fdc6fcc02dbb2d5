#include "Lanternwick/Model/Servers/ServersArea.hpp"

namespace lanternwick {

ServersArea::ServersArea(ModelContext& context, QObject* parent)
    : Area(parent), context_(context),
      portActions_(std::make_shared<PortActions>(*context.services.processTable(), nullptr, 5.0)) {}

}  // namespace lanternwick
