// src/gameplay/trafic_light.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A traffic light on a fixed timetable of game seconds: green to 5, yellow to
// 7, red to 13, yellow to 15, then green again with the clock back at 1 (14 s
// a cycle). Each frame it writes the shared red-light flag that the traffic
// and the spinning parts read.
class trafic_light final : public engine::Behaviour {
public:
    float lighting_time = 1.0f; // the phase clock; another start value starts elsewhere in the cycle
    engine::Ref<engine::Object> green_light;
    engine::Ref<engine::Object> yellow_light;
    engine::Ref<engine::Object> red_light;

    static void reflect(engine::ClassBuilder<trafic_light>& c);

private:
    void on_start() override;
    void on_frame() override;
    void show(bool green, bool yellow, bool red);
};

} // namespace game
