/*
 * Hands each press and release on the surface to the listeners on the same object, in component
 * order, through one shared helper.
 */
#include "platform/ui/touch_surface.h"

namespace engine::ui {
namespace {

// A component that is disabled or no PointerListener is passed over. The cast goes sideways, from
// the component to a second base of its class, so it has to be a dynamic_cast.
template <class F> void each_listener(World& world, Object& o, std::string_view callback, F&& f)
{
    for (const auto& c : o.components())
        if (auto* l = dynamic_cast<PointerListener*>(c.get()); l && c->enabled())
            world.guard(c.get(), callback, [&] { f(*l); });
}

} // namespace

void TouchSurface::pointer_down(World& world, const PointerInfo& p)
{
    each_listener(
        world, object(), "pointer pressed", [&](PointerListener& l) { l.pointer_pressed(world, p); });
}

void TouchSurface::pointer_up(World& world, const PointerInfo& p)
{
    each_listener(
        world, object(), "pointer released", [&](PointerListener& l) { l.pointer_released(world, p); });
}

void TouchSurface::reflect(ClassBuilder<TouchSurface>& c)
{
    c.field("pressedScale", static_cast<float TouchSurface::*>(&TouchSurface::pressedScale), scale_range);
}

} // namespace engine::ui
