/*
 * Converts between Euler degrees and quaternions, wrapping the angles it returns into one turn.
 */
#include "platform/core/math.h"

#include <cmath>

namespace engine {
namespace {
float wrap360(float deg)
{
    float d = std::fmod(deg, 360.0f);
    if (d < 0)
        d += 360.0f;
    // A tiny negative angle such as -0.0001 would otherwise come out as about 360 instead of 0.
    if (d >= 359.9995f)
        d = 0.0f;
    return d + 0.0f; // no negative zero
}
} // namespace

Quat quat_from_euler(Vec3 degrees)
{
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

Vec3 euler_from_quat(Quat q)
{
    q = glm::normalize(q);
    const glm::mat3 m = glm::mat3_cast(q);
    // m = Ry * Rx * Rz; m[col][row].
    const float sx = -m[2][1];
    float x, y, z;
    // Pitch comes back within 90 degrees of level, so (100, 0, 0) returns as the equal rotation
    // (80, 180, 180). Beyond about 89.7 degrees the other branch takes over.
    if (std::abs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else { // gimbal lock: fold roll into yaw
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return { wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z)) };
}

} // namespace engine
