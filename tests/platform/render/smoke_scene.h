// tests/platform/render/smoke_scene.h
#pragma once

#include <glm/vec4.hpp>

// Where render_smoke draws its UI, so the checker knows what to look for.
namespace smoke {

inline constexpr int k_width = 1280;
inline constexpr int k_height = 720;
inline constexpr glm::vec4 k_panel_rect { 40, 40, 480, 120 };
inline constexpr glm::vec4 k_panel_color { 0.08f, 0.12f, 0.28f, 1.0f };
inline constexpr float k_panel_radius = 18.0f;
// A point inside the panel, left of the centred label.
inline constexpr int k_panel_probe_x = 60;
inline constexpr int k_panel_probe_y = 100;
inline constexpr glm::vec4 k_text_color { 1.0f, 0.95f, 0.55f, 1.0f };
inline constexpr glm::vec4 k_dial_rect { 1100, 40, 140, 140 };

} // namespace smoke
