#include "services/register.h"

#include "platform/core/statics.h"
#include "services/events_manager.h"

namespace game {

void register_services(engine::Registry& r)
{
    r.add<events_manager>("events_manager");
    engine::statics().add("events_manager", "instance", &events_manager::instance);
}

} // namespace game
