// src/platform/core/math.h
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA, each 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    Vec4 vec() const { return { r, g, b, a }; }
};

// Euler angles in degrees, applied roll (z), then pitch (x), then yaw (y):
// yaw 90 turns +z (forward) towards +x (right).
Quat quat_from_euler(Vec3 degrees);
// The inverse of quat_from_euler, each angle in [0, 360).
Vec3 euler_from_quat(Quat q);

inline Vec3 forward(Quat q)
{
    return q * Vec3(0, 0, 1);
}
inline Vec3 right(Quat q)
{
    return q * Vec3(1, 0, 0);
}
inline Vec3 up(Quat q)
{
    return q * Vec3(0, 1, 0);
}

} // namespace engine
