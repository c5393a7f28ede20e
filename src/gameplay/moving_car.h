// src/gameplay/moving_car.h
#pragma once

#include <string>

#include "platform/audio/audio_components.h"
#include "platform/core/behaviour.h"

namespace game {

// A traffic car on a loop of waypoints: straight steps toward the next
// waypoint at a speed drawn anew every physics step, turning at once to each
// waypoint's heading. All cars move while `stop_moving` is true; a car meeting
// a stop line (tagged "car") while a light is red halts them all, and the
// same stop line lets them go again once it is not. Touched by the player's
// vehicle it stands, explodes 0.7 s later and comes back 10 s after that
// once its place is clear.
class moving_car final : public engine::Behaviour {
public:
    // Driven in order, then round again; none: a parked car, standing where it is placed.
    engine::List<engine::Ref<engine::Object>> drons_moves_point;
    int start_point = 0;
    float speed = 0.0f; // m/s, drawn every step
    int count = 0; // the waypoint being driven to
    engine::Ref<engine::Object> temp; // that waypoint
    // Traffic moves while true. It starts true so that traffic moves from the
    // first level on, and keeps its value across levels.
    static inline bool stop_moving = true;
    engine::Ref<engine::Object> explosion_particle; // a template, spawned where the car explodes
    std::string explosion_sound = "explosion";
    // A car comes back only once no player's vehicle is nearer than this (m),
    // so it never appears inside the bus.
    float clearance = 10.0f;

    void dron_mosqitue_move();
    void destroy_car();
    void again_instial();

    static void reflect(engine::ClassBuilder<moving_car>& c);

private:
    void on_start() override;
    void on_step() override;
    void on_trigger_enter(const engine::Contact& contact) override;
    void on_trigger_stay(const engine::Contact& contact) override;
    void on_collision_enter(const engine::Contact& contact) override;
    void on_collision_exit(const engine::Contact& contact) override;
    bool place_is_clear() const;

    engine::Ref<engine::audio::AudioSource> m_adsource;
    bool m_hit = false; // touched by the player, waiting to explode
};

} // namespace game
