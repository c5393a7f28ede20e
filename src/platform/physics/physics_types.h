// src/platform/physics/physics_types.h
#pragma once

#include <compare>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::physics {

// A typed id handed out by PhysicsWorld. Zero means none; ids are never
// reused within one world, so a stale id reads as unknown, never as another
// object.
template <class Tag> struct Id {
    std::uint32_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend auto operator<=>(const Id&, const Id&) = default;
};

using BodyId = Id<struct BodyTag>;
using ColliderId = Id<struct ColliderTag>;
using VehicleId = Id<struct VehicleTag>;

// World-space position and rotation. Frames are +y up, +z forward, +x right.
// An all-zero rotation (glm::quat{}) is taken as no rotation.
struct Pose {
    glm::vec3 position { 0.0f };
    glm::quat rotation { 1.0f, 0.0f, 0.0f, 0.0f };
};

} // namespace engine::physics
