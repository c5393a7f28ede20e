// src/platform/render/frame_math.h
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/render/frame.h"

namespace engine::render {

// The renderer's arithmetic, apart from GL so it can be checked alone.

// A normalized viewport (origin bottom-left) in whole pixels x, y, w, h of
// the drawable, clamped to it; empty when nothing of it is on screen.
glm::ivec4 viewport_pixels(glm::vec4 normalized, glm::ivec2 drawable);

// A UI clip rect (pixels, origin top-left) as a GL scissor box (origin
// bottom-left), clamped to the drawable.
glm::ivec4 scissor_from_ui_clip(glm::vec4 clip, glm::ivec2 drawable);

// Camera indices in drawing order: increasing depth, submission order
// among equal depths.
std::vector<std::size_t> camera_order(const std::vector<CameraView>& cameras);

// The camera's projection for a viewport of that aspect (width / height).
glm::mat4 projection(const CameraView& camera, float aspect);

// The sun's view-projection for a square shadow map of map_px texels,
// covering lighting.shadow_radius around the shadow centre: the set one, or
// a point ahead of the camera. Snapped to whole texels so shadows do not
// shimmer as the camera moves.
glm::mat4 sun_view_projection(const Lighting& lighting, const CameraView* camera, int map_px);

// The six planes (xyz normal pointing inwards, w offset) of the volume a
// view-projection shows, for culling.
using Frustum = std::array<glm::vec4, 6>;
Frustum frustum_planes(const glm::mat4& view_proj);

// False only when the sphere lies wholly outside one of the planes.
bool sphere_in_frustum(const Frustum& frustum, glm::vec3 centre, float radius);

// A sphere around a model-transformed mesh, from the mesh's own bounds.
struct Sphere {
    glm::vec3 centre { 0.0f };
    float radius = 0.0f;
};
Sphere world_bounds(const glm::mat4& model, const Sphere& local);

} // namespace engine::render
