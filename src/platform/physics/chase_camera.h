// src/platform/physics/chase_camera.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/reflection.h"
#include "platform/physics/components.h"

namespace engine::physics {

// The kit's gameplay camera: keeps its object behind and above a vehicle,
// looking a little ahead of it.
// - Heading and height follow the vehicle critically damped: smoothTime is
//   about the time to catch up, the same at any frame rate. The position
//   follows the vehicle at once, so the camera never trails behind at speed.
// - It runs on game time after every frame: paused (time scale 0), it
//   stands still.
// - Level geometry (solid static colliders) between the vehicle and the
//   camera pulls the camera in along the line of sight, to wallMargin short
//   of the first hit, at once; it eases back out once the view is clear.
// - A new target, or a target that jumps more than 30 m in a frame (a level
//   placing the vehicle), is followed from its resting place at once.
class ChaseCamera final : public Behaviour {
public:
    Ref<Object> target; // empty: the player's car (the first active CarController)
    float distance = 11.0f; // m behind the target, > 0
    float height = 4.5f; // m above the target's origin
    float lookAhead = 5.0f; // m ahead of the target that the camera looks at, >= 0
    float lookHeight = 1.5f; // m above the target's origin that it looks at
    float smoothTime = 0.35f; // s, >= 0; 0 follows at once
    float wallMargin = 0.4f; // m kept in front of a wall, >= 0

    static void reflect(ClassBuilder<ChaseCamera>& c);

    // The object followed now; nullptr if none.
    Object* followed() const;
    // Metres from the line-of-sight origin (lookHeight above the target) to
    // the camera: the full distance unless a wall pulled it in.
    float sight_distance() const { return m_sight.value; }

private:
    void on_late_frame() override;

    Fresh<Ref<Object>> m_last; // the target of the last frame
    Fresh<Vec3> m_last_position;
    Fresh<bool> m_placed;
    Fresh<float> m_yaw; // radians, the heading the camera looks along
    Fresh<float> m_yaw_speed;
    Fresh<float> m_pivot_y; // the target's height, smoothed
    Fresh<float> m_pivot_speed;
    Fresh<float> m_sight; // m along the line of sight
    Fresh<float> m_sight_speed;
};

// Moves x towards 0 as a critically damped spring with the time constant
// `smooth` / 2, exactly for any dt (so the frame rate does not matter);
// v is its velocity. smooth <= 0 lands at once.
void damp_to_zero(float& x, float& v, float dt, float smooth);

} // namespace engine::physics
