#include "menus/register.h"

#include "menus/TemporaryPlay.h"
#include "menus/mainManu.h"

namespace game {

void register_menus(engine::Registry& r)
{
    r.add<mainManu>("mainManu");
    r.add<TemporaryPlay>("TemporaryPlay");
}

} // namespace game
