// src/gameplay/mission.h
#pragma once

#include <memory>
#include <string_view>

#include <spdlog/logger.h>

#include "platform/core/behaviour.h"

namespace game::mission {

// What the missions and parking triggers share: holding the vehicle, the
// panel controller's controls entry, the outcome calls. Every call into a
// panel controller runs inside the caller's error boundary, so a scene
// without one logs the failure and the mission goes on.

std::shared_ptr<spdlog::logger> logger();

// The player's vehicle (the first active object tagged "Player"); none is a
// script error.
engine::Object& player(const engine::World& world);

// Holds the vehicle still (on) or lets it drive again (off): the RigidBody on
// the object or its nearest parent becomes kinematic. None is logged and the
// caller goes on.
void set_kinematic(engine::Object& vehicle, bool on);

// Shows or hides entry 0 of `disable_obj` of the level's panel controller:
// ingamegui in mode 1, snowingamegui in mode 3, none in other modes.
void show_mode_controls(engine::Behaviour& caller, bool shown);
// The same on ingamegui whatever the mode (the parking triggers).
void show_ingamegui_controls(engine::Behaviour& caller, bool shown);

// The outcome: Win_game of ingamegui or snowingamegui, fail_game of
// ingamegui. Each writes one log line first.
void win_ingamegui(engine::Behaviour& caller);
void win_snowingamegui(engine::Behaviour& caller);
void fail_ingamegui(engine::Behaviour& caller);

// The fade screen's animation from its start, then the fade shown.
void restart_fade();

// Turns an object to face a world point (pitch included); a point at the
// object's own position leaves it as it is.
void look_at(engine::Transform& t, engine::Vec3 point);

// Turns an upright character to face a world point, about the vertical
// axis only; a point straight above or below leaves it as it is.
void face(engine::Transform& t, engine::Vec3 point);

// Sets a boolean parameter ("idle", "walking") on the character's animation
// controller, the first Animator on its object or below; none: nothing.
void set_animation(engine::Object& character, std::string_view parameter, bool value);

} // namespace game::mission
