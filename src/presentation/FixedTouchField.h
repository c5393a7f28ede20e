// src/presentation/FixedTouchField.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/ui/touch_surface.h"

namespace game {

// The on-screen pad a drag-turned camera reads: while a pointer holds it,
// TouchDist is that pointer's movement this frame. Needs a TouchSurface on
// its object to hear presses. Positions are screen pixels with y running up
// (a finger moving up gives a positive TouchDist.y).
class FixedTouchField final : public engine::Behaviour, public engine::ui::PointerListener {
public:
    engine::Vec2 TouchDist { 0 }; // this frame's movement; (0, 0) while not pressed
    engine::Vec2 PointerOld { 0 }; // the pointer's position last frame
    int PointerId = 0; // the pointer that pressed the pad (-1 the mouse)
    bool Pressed = false;

    static inline engine::Ref<FixedTouchField> instance;

    static void reflect(engine::ClassBuilder<FixedTouchField>& c);

    void pointer_pressed(engine::World& world, const engine::ui::PointerInfo& p) override;
    void pointer_released(engine::World& world, const engine::ui::PointerInfo& p) override;

private:
    void on_enable() override { instance = this; }
    // Hidden while held, the pad lets go: it never hears that release.
    void on_disable() override { Pressed = false; }
    void on_frame() override;

    long long m_pointer = 0; // the full id (touch ids need not fit PointerId)
};

// Screen pixels with y running up, from the input's top-left pixels.
engine::Vec2 screen_up(const engine::World& world, engine::Vec2 top_left);

} // namespace game
