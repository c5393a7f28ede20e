// src/platform/physics/kit.h
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/input.h"
#include "platform/physics/ai_driver.h"
#include "platform/physics/components.h"
#include "platform/physics/path_follower.h"

namespace engine::physics {

// The vehicle kit: the player's car, computer drivers, the mobile input and
// path followers, as scene components driven by the PhysicsSystem each step.

enum class VehiclePreset { Car, Bus };

// A raycast vehicle for its object: the object follows the chassis, and its
// wheel objects follow the wheels. Tuning is a preset plus overrides, where
// 0 keeps the preset's value; the shape overrides fit the preset's wheels and
// chassis box to another body (its model's axles, wheels and size). The chassis box is the vehicle's
// collider: in contacts it appears as this component, as collider, and as body unless a RigidBody on the
// object stands for the chassis (scripts hold and release the vehicle through its isKinematic).
//
// Recovery, each physics step (game time) while the vehicle is not held:
// - on its side or upside down (its up axis more than 60 degrees from the
//   vertical) below 5 km/h for rightAfter seconds: set upright where it
//   lies, on its heading, just above the ground beneath it; rightings()
//   counts it;
// - below killHeight: put back, stopped, where it last stood on all its
//   wheels (or where it started); falls() counts it, so a level can fail.
class VehicleController : public Component {
public:
    VehiclePreset preset = VehiclePreset::Car;
    float mass = 0.0f; // kg
    float engineForce = 0.0f; // N
    float brakeForce = 0.0f; // N
    float maxSteerAngle = 0.0f; // degrees at standstill
    float topSpeed = 0.0f; // km/h
    float grip = 0.0f; // tyre grip of every wheel: its impulse as a multiple of its load
    float wheelRadius = 0.0f; // m
    float wheelbase = 0.0f; // m between the axles, which sit either side of the origin
    float track = 0.0f; // m between the left and right wheel centres
    // m: the chassis origin's height over level ground at rest; the
    // suspension mounts move so the wheels settle there.
    float rideHeight = 0.0f;
    // m, the chassis box's width, height and length (each 0 keeps the
    // preset's); the centre of mass keeps its place relative to the box.
    Vec3 chassisSize { 0.0f };
    // Visual wheel objects in the preset's wheel order (front pair first, left
    // before right); each follows its wheel's centre, steering and spin.
    List<Ref<Object>> wheels;
    float rightAfter = 2.0f; // s on its side before it is righted, >= 0; 0 never
    float killHeight = -20.0f; // m; below it the vehicle fell off the world

    static void reflect(ClassBuilder<VehicleController>& c);

    // The preset with this component's overrides.
    VehicleDesc desc() const;
    // Signed km/h along the chassis forward axis; 0 while inactive.
    float speed_kmh() const;
    // 0 (idle) .. 1 (red line).
    float engine_rpm() const;
    VehicleId vehicle_id() const { return m_vehicle.value; }
    // The RigidBody standing for the chassis; nullptr if none.
    RigidBody* rigid_body() const { return m_rigid_body.value.get(); }
    // Times it was righted, and put back after falling off the world, since
    // it became active.
    int rightings() const { return m_rightings.value; }
    int falls() const { return m_falls.value; }

protected:
    VehicleController() = default;
    VehicleController(const VehicleController&) = default;
    void on_enable() override;
    void on_disable() override;
    // This step's controls; called by the system before the simulation.
    virtual VehicleInput control(float dt) = 0;
    PhysicsWorld* physics() const;

private:
    friend class PhysicsSystem;
    // The shape overrides applied to the preset.
    void fit_shape(VehicleDesc& d) const;
    // The recovery rules for this step; true if it moved the chassis.
    bool recover(PhysicsWorld& physics, float dt);
    std::optional<Pose> ground_pose(PhysicsWorld& physics, Vec3 at, Vec3 forward) const;

    Fresh<VehicleId> m_vehicle;
    Fresh<std::uint64_t> m_key;
    Fresh<std::uint64_t> m_system;
    Fresh<Pose> m_synced; // as RigidBody's
    Fresh<Ref<RigidBody>> m_rigid_body;
    Fresh<float> m_tipped; // s on its side so far
    Fresh<Pose> m_safe; // where it last stood on all its wheels
    Fresh<int> m_rightings;
    Fresh<int> m_falls;
};

// The player's car, driven by the kit input (MobileInput, or keyboard,
// gamepad and automation without one).
class CarController final : public VehicleController {
public:
    // Engine sound: pitch and volume run from min to max with the engine's
    // revs; idleVolume is the volume with no throttle at idle.
    float minEnginePitch = 0.8f;
    float maxEnginePitch = 2.0f;
    float minEngineVolume = 0.4f;
    float maxEngineVolume = 1.0f;
    float idleVolume = 0.3f;
    // Headlight objects switched on with their beam.
    List<Ref<Object>> highBeamLights;
    List<Ref<Object>> lowBeamLights;

    static void reflect(ClassBuilder<CarController>& c);

    // Off: input is ignored and the car coasts.
    bool input_enabled() const { return m_input_enabled; }
    void set_input_enabled(bool on);
    void enable_input() { set_input_enabled(true); }
    void disable_input() { set_input_enabled(false); }
    bool high_beam() const { return m_high_beam; }
    void set_high_beam(bool on);
    bool low_beam() const { return m_low_beam; }
    void set_low_beam(bool on);
    void toggle_high_beam() { set_high_beam(!m_high_beam); }
    void toggle_low_beam() { set_low_beam(!m_low_beam); }

    // For the audio glue: the engine's pitch (playback rate) and volume now.
    float engine_pitch() const;
    float engine_volume() const;
    // The controls applied on the last step.
    const VehicleInput& last_input() const { return m_last.value; }

protected:
    void on_enable() override;
    VehicleInput control(float dt) override;

private:
    void show_lights();

    bool m_input_enabled = true;
    bool m_high_beam = false;
    bool m_low_beam = false;
    Fresh<VehicleInput> m_last;
};

// A computer driver: steers along its waypoints (objects, read each time it
// becomes active), slows for corners, loops or stops at the last one.
class AiCarController final : public VehicleController {
public:
    List<Ref<Object>> waypoints;
    bool loop = true;

    static void reflect(ClassBuilder<AiCarController>& c);

    // km/h, > 0; may change while driving.
    float max_speed() const { return m_max_speed; }
    void set_max_speed(float kmh);
    // Off: no throttle, the car coasts.
    bool driving() const { return m_driving; }
    void set_driving(bool on);
    void start_driving() { set_driving(true); }
    void stop_driving() { set_driving(false); }
    int laps() const;
    const AiDriver* driver() const { return m_driver.value ? &*m_driver.value : nullptr; }

protected:
    void on_enable() override;
    VehicleInput control(float dt) override;

private:
    float m_max_speed = 50.0f;
    bool m_driving = true;
    Fresh<std::optional<AiDriver>> m_driver;
};

// Moves its object along waypoints at a speed, facing the way it goes (with
// a kinematic RigidBody it pushes what it meets). Starts at the first
// waypoint each time it becomes active.
class WaypointFollower final : public Component {
public:
    List<Ref<Object>> waypoints;
    float speed = 5.0f; // m/s, >= 0
    bool loop = true;

    static void reflect(ClassBuilder<WaypointFollower>& c);

    // Stands still for `seconds` of game time; 0 means until resume().
    void pause(float seconds);
    void resume();
    bool is_paused() const;

protected:
    void on_enable() override;
    void on_disable() override;

private:
    friend class PhysicsSystem;
    void advance(float dt);

    Fresh<std::optional<PathFollower>> m_path;
    Fresh<std::optional<float>> m_pending_pause; // asked before it became active
};

// How the player steers on a phone. Numbered as the kit numbers them:
// 0 touch buttons, 1 tilt, 2 steering wheel. Keyboard, gamepad and
// automation's `drive` work in every mode; automation wins over all.
enum class InputMode { TouchButtons = 0, Tilt = 1, SteeringWheel = 2 };
std::string_view input_mode_name(int mode); // "buttons", "tilt", "wheel"; "" when out of range
std::optional<int> input_mode_from_name(std::string_view name);

// The touch side of the kit input, set by the UI widgets.
struct TouchControls {
    bool left = false, right = false, throttle = false, brake = false, handbrake = false;
    float wheel = 0.0f; // -1 (full left) .. 1
};

// Every input source folded into one set of controls for this step.
// Throttle -1..1 (the brake pedal and the back keys give -1: brake, then
// reverse), brake 0..1 (the gamepad's brake trigger), steer -1..1.
DriveAxes combine_drive(const InputState& in, const TouchControls& touch, int mode, float tilt_full_g);

// The kit input: mode, the on-screen controls canvas, and the touch values
// the UI widgets feed it. One per scene; the player's car reads the first.
class MobileInput final : public Component {
public:
    Ref<Object> controlsCanvas; // hidden and shown by the game
    // Optional widget groups by mode number (buttons, tilt pedals, wheel):
    // only the current mode's is active.
    List<Ref<Object>> modeControls;
    float tiltFullSteer = 0.5f; // g of sideways tilt for full lock, > 0

    static void reflect(ClassBuilder<MobileInput>& c);

    int mode() const { return m_mode; }
    // 0..2; other values are a script error.
    void set_mode(int mode);
    bool controls_shown() const;

    // Called by the UI glue: a touch button by name ("left", "right",
    // "throttle", "brake", "handbrake") held or released; unknown names are
    // a script error.
    void set_touch_button(std::string_view name, bool down);
    // The steering wheel widget, -1 (full left) .. 1 (full right).
    void set_wheel(float value);
    const TouchControls& touch() const { return m_touch.value; }

    DriveAxes axes(const InputState& in) const
    {
        return combine_drive(in, m_touch.value, m_mode, tiltFullSteer);
    }

protected:
    void on_enable() override;
    void on_disable() override;

private:
    void show_mode();

    int m_mode = 0;
    Fresh<TouchControls> m_touch;
};

} // namespace engine::physics
