// src/platform/core/time.h
#pragma once

namespace engine {

// The engine clock, read by scripts. Seconds throughout.
struct Time {
    float scale = 1.0f; // global time scale, >= 0
    float delta = 0.0f; // this frame's real time x scale (or the fixed step inside a step)
    float unscaled_delta = 0.0f; // this frame's real time, capped at 1/3 s
    double game_time = 0.0; // sum of scaled frame time
    double real_time = 0.0; // sum of real frame time since start
    float fixed_delta = 0.02f; // the physics step in game seconds
    long long frame = 0; // frames run so far
};

} // namespace engine
