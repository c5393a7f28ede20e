// src/app/modules.h
#pragma once

#include "platform/core/reflection.h"

namespace app {

class App;

// A platform module inside the running game: the window and renderer, the
// physics world, ... Called around each frame of the platform loop.
class Module {
public:
    virtual ~Module() = default;
    // Before the world's frame: pump window events into the input state.
    virtual void before_frame(double /*real_dt*/) { }
    // After it: present the picture.
    virtual void after_frame() { }
};

// Each module joins the game in two steps: its component classes (once per
// process, also for `validate`), then its systems, modules and automation
// ops for a running App. Defined in the module's *_glue.cpp.
void register_physics(engine::Registry& r);
void install_physics(App& app);
void register_presentation(engine::Registry& r);
void install_presentation(App& app);
void register_ui(engine::Registry& r);
// The game's classes and statics (src/app/game_glue.cpp).
void register_game(engine::Registry& r);
void install_ui(App& app);
// The advertising stand-in's overlay: after the UI, so it draws on top and
// takes the pointer first.
void install_advert_overlay(App& app);

} // namespace app
