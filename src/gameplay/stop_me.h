// src/gameplay/stop_me.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A hold trigger on or under a path-following object: the path follower
// stands still while the player's vehicle is inside, and goes on (with its
// rigid body's gravity switched on) once it leaves. Either part may be
// missing; then nothing happens for it.
class stop_me final : public engine::Behaviour {
public:
    static void reflect(engine::ClassBuilder<stop_me>&) { }

private:
    void on_trigger_enter(const engine::Contact& contact) override;
    void on_trigger_exit(const engine::Contact& contact) override;
};

} // namespace game
