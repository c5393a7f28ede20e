// src/state/prefs.h
#pragma once

#include <string>
#include <string_view>

namespace engine {
class World;
}

namespace game::prefs {

// The world's progress store, reached by key as every script reads and
// writes it. Without a store (tools, some tests) reads give the defaults and
// writes are logged and dropped; a failed write is logged and the game goes on.
int get_int(const engine::World& world, std::string_view key, int fallback = 0);
float get_float(const engine::World& world, std::string_view key, float fallback = 0.0f);
bool has_key(const engine::World& world, std::string_view key);
void set_int(engine::World& world, std::string_view key, int value);
void set_float(engine::World& world, std::string_view key, float value);
// Text values (the player's name); a missing key reads the empty text.
std::string get_text(const engine::World& world, std::string_view key);
void set_text(engine::World& world, std::string_view key, std::string_view value);

} // namespace game::prefs
