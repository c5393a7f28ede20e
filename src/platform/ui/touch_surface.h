// src/platform/ui/touch_surface.h
#pragma once

#include "platform/ui/pointer_target.h"

namespace engine::ui {

// A behaviour that takes the presses and releases of the TouchSurface on its
// object, with the pointer's id and position (drawable pixels, origin top-left).
class PointerListener {
public:
    virtual void pointer_pressed(World& world, const PointerInfo& p) = 0;
    virtual void pointer_released(World& world, const PointerInfo& p) = 0;

protected:
    PointerListener() = default;
    PointerListener(const PointerListener&) = default;
    PointerListener& operator=(const PointerListener&) = default;
    ~PointerListener() = default;
};

// A screen area that reports each pointer going down on it and coming up
// again to the enabled PointerListeners on its object: the touch pad of a
// drag-turned view. Drawn without press feedback unless pressedScale says so.
class TouchSurface final : public PointerTarget {
public:
    TouchSurface() { pressedScale = 1.0f; }

    static void reflect(ClassBuilder<TouchSurface>& c);

private:
    void pointer_down(World& world, const PointerInfo& p) override;
    void pointer_up(World& world, const PointerInfo& p) override;
};

} // namespace engine::ui
