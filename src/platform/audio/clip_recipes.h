// src/platform/audio/clip_recipes.h
#pragma once

// The recipes behind the game's synthesized clips: mono at 44.1 kHz, peak
// below 1. Loops ("engine", "opponent_search", "music_*") repeat seamlessly.

#include <vector>

namespace engine::audio::recipes {

std::vector<float> click();
std::vector<float> crash();
std::vector<float> explosion();
std::vector<float> selected();
std::vector<float> voice_female();
std::vector<float> voice_male();
std::vector<float> engine_hum();
std::vector<float> opponent_search();
std::vector<float> siren(); // a police siren's two-tone loop
// `index` 0..3; other values give the first tune.
std::vector<float> music(int index);

} // namespace engine::audio::recipes
