#include "services/register.h"

#include "services/events_manager.h"

namespace game {

void register_services(engine::Registry& r)
{
    r.add<events_manager>("events_manager");
}

} // namespace game
