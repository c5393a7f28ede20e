// src/platform/physics/kit.cpp
#include "platform/physics/kit.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/physics_system.h"

namespace engine::physics {
namespace {

// Field check: an empty string accepts the value, any other text is the message. Zero passes,
// since most fields using it are overrides where 0 keeps the preset. NaN and infinity are refused
// by the isfinite test.
std::string not_negative(const float& v)
{
    return std::isfinite(v) && v >= 0.0f ? std::string() : fmt::format("must be >= 0 (got {})", v);
}
// Same contract as not_negative, but zero is refused too. combine_drive divides by one of these
// values, tiltFullSteer.
std::string positive(const float& v)
{
    return std::isfinite(v) && v > 0.0f ? std::string() : fmt::format("must be > 0 (got {})", v);
}

// World positions at the moment of the call. Empty references are skipped, so the result can be
// shorter than the list and its indices need not match the list's.
std::vector<glm::vec3> positions(const List<Ref<Object>>& refs)
{
    std::vector<glm::vec3> out;
    for (const Ref<Object>& r : refs)
        if (const Object* o = r.get())
            out.push_back(o->transform().position());
    return out;
}

// Entries whose object is gone are skipped, so a list with holes still switches the rest.
void set_all_active(const List<Ref<Object>>& objects, bool on)
{
    for (const Ref<Object>& r : objects)
        if (Object* o = r.get())
            o->set_active(on);
}

// Two opposite keys held together cancel to 0; neither one wins.
float axis(bool positive_key, bool negative_key)
{
    return (positive_key ? 1.0f : 0.0f) - (negative_key ? 1.0f : 0.0f);
}

// The value furthest from zero: two pedals pressed at once never add up.
float strongest(std::initializer_list<float> values)
{
    // The comparison is strict, so of two equal magnitudes the earlier one stays: { 1, -1, 0 }
    // gives 1. The order of the arguments is therefore the priority.
    float best = 0.0f;
    for (const float v : values)
        if (std::isfinite(v) && std::abs(v) > std::abs(best))
            best = v;
    return best;
}

// The isfinite test has to come before std::clamp, which would hand a NaN straight through; a bad
// value becomes 0, the neutral position. Pass lo = 0 for controls that work in one direction, such
// as a brake.
float clamp_axis(float v, float lo = -1.0f)
{
    return std::isfinite(v) ? std::clamp(v, lo, 1.0f) : 0.0f;
}

} // namespace

// ---- VehicleController ----------------------------------------------------------

void VehicleController::reflect(ClassBuilder<VehicleController>& c)
{
    c.enumeration("preset", &VehicleController::preset,
         { { "car", VehiclePreset::Car }, { "bus", VehiclePreset::Bus } })
        .field("mass", &VehicleController::mass, not_negative)
        .field("engineForce", &VehicleController::engineForce, not_negative)
        .field("brakeForce", &VehicleController::brakeForce, not_negative)
        .field("maxSteerAngle", &VehicleController::maxSteerAngle,
            [](const float& v) {
                return std::isfinite(v) && v >= 0.0f && v <= 80.0f
                    ? std::string()
                    : fmt::format("must be 0 to 80 degrees (got {})", v);
            })
        .field("topSpeed", &VehicleController::topSpeed, not_negative)
        .field("grip", &VehicleController::grip, not_negative)
        .field("wheelRadius", &VehicleController::wheelRadius, not_negative)
        .field("wheelbase", &VehicleController::wheelbase, not_negative)
        .field("track", &VehicleController::track, not_negative)
        .field("rideHeight", &VehicleController::rideHeight, not_negative)
        .field("chassisSize", &VehicleController::chassisSize,
            [](const Vec3& v) {
                return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && v.x >= 0.0f
                        && v.y >= 0.0f && v.z >= 0.0f
                    ? std::string()
                    : fmt::format("must be 0 or more each (got {}, {}, {})", v.x, v.y, v.z);
            })
        .field("wheels", &VehicleController::wheels,
            [](const List<Ref<Object>>& w) {
                return w.empty() ? std::string("a vehicle needs wheels (an empty list was given)")
                                 : std::string();
            })
        .field("rightAfter", &VehicleController::rightAfter, not_negative)
        .field("killHeight", &VehicleController::killHeight,
            [](const float& v) { return std::isfinite(v) ? std::string() : std::string("must be finite"); });
}

namespace {

// Tipped: the up axis more than 60 degrees from the vertical, nearly still.
constexpr float kTippedUp = 0.5f;
constexpr float kTippedSpeed = 5.0f; // km/h
// Standing: the up axis within about 25 degrees of the vertical.
constexpr float kStandingUp = 0.9f;
// How far above its ride height a righted vehicle is set down.
constexpr float kRightingDrop = 0.2f; // m

} // namespace

// Expects a unit forward vector. Returns nothing when that vector is too close to vertical to give
// a heading, and recover() then tries again with the up axis.
std::optional<Pose> VehicleController::ground_pose(PhysicsWorld& physics, Vec3 at, Vec3 forward) const
{
    // Upright on its heading; nose straight up or down: the roof's heading.
    Vec3 flat(forward.x, 0.0f, forward.z);
    // For a unit vector a horizontal length under 0.1 means within about 6 degrees of straight up
    // or down, where the heading would be mostly noise and normalizing could divide by zero.
    if (glm::length(flat) < 0.1f)
        return std::nullopt;
    flat = glm::normalize(flat);
    // Yaw is measured from +z, the chassis forward axis: (0, 0, 1) gives 0 degrees and (1, 0, 0)
    // gives 90. Pitch and roll are zero, which is what sets the vehicle upright.
    const Quat q = quat_from_euler({ 0.0f, glm::degrees(std::atan2(flat.x, flat.z)), 0.0f });
    // The chassis origin's height over the ground with the wheels hanging
    // free: the lower of the box and the wheels' lowest points.
    const VehicleDesc d = desc();
    // Start from the underside of the box; a wheel hanging lower raises the value. A mount at y =
    // -0.1 with a 0.3 rest length and a 0.35 radius reaches 0.75 below the origin.
    float ride = d.half_extents.y;
    for (const WheelDesc& w : d.wheels)
        ride = std::max(ride, -(w.connection.y - w.suspension_rest_length - w.radius));
    // With no hit in the 50 m below, ground + ride cancels back to at.y, so the vehicle is only
    // lifted by kRightingDrop.
    float ground = at.y - ride; // nothing below: set down where it is
    if (const auto hit = physics.raycast_static(at, at - Vec3(0.0f, 50.0f, 0.0f)))
        ground = hit->point.y;
    return Pose { { at.x, ground + ride + kRightingDrop, at.z }, q };
}

// The order of the checks matters: a held vehicle is left alone, then falling is handled, then the
// safe pose is refreshed, and tipping comes last. At most one reset happens per call, and the safe
// pose is not touched in a step that found the vehicle below killHeight.
bool VehicleController::recover(PhysicsWorld& physics, float dt)
{
    const VehicleId id = m_vehicle.value;
    const auto pose = physics.chassis_transform(id);
    if (!pose || physics.is_kinematic(physics.vehicle_body(id))) {
        m_tipped.value = 0.0f; // held on purpose
        return false;
    }
    if (pose->position.y < killHeight) {
        // The count goes up before the reset, and the tipping time is dropped so that the vehicle
        // starts afresh at its safe pose.
        ++m_falls.value;
        m_tipped.value = 0.0f;
        log::get("physics")->warn("{} on {} fell below {} m; put back where it last stood", class_name(),
            object().path(), killHeight);
        (void)physics.reset(id, m_safe.value);
        return true;
    }
    // For a unit rotation up.y is the cosine of the tilt: 1 upright, 0.5 at 60 degrees, 0 on its
    // side, negative on its roof.
    const Vec3 up = pose->rotation * Vec3(0.0f, 1.0f, 0.0f);
    // Both conditions are needed: standing with a wheel in the air, or on all wheels on a steep
    // slope, must not become the place a fallen vehicle returns to.
    if (up.y > kStandingUp && physics.all_wheels_on_ground(id))
        m_safe.value = *pose;
    // The speed is signed, so without abs a vehicle sliding backwards fast would count as nearly
    // still.
    const bool tipped = up.y < kTippedUp && std::abs(physics.speed_kmh(id)) < kTippedSpeed;
    // The time must be unbroken: one step upright or above the speed limit starts it again from 0.
    // With rightAfter = 2 and dt = 0.02 that is about 100 steps in a row.
    m_tipped.value = tipped ? m_tipped.value + dt : 0.0f;
    if (rightAfter <= 0.0f || m_tipped.value < rightAfter)
        return false;
    // Cleared before the attempt, so if no upright pose is found the next try comes after another
    // full rightAfter and not on the next step.
    m_tipped.value = 0.0f;
    const Vec3 fwd = pose->rotation * Vec3(0.0f, 0.0f, 1.0f);
    // The forward axis gives the heading unless it is almost vertical. The up axis is
    // perpendicular to it and so almost horizontal in that case, which makes it usable for the
    // second try.
    auto upright = ground_pose(physics, pose->position, fwd);
    if (!upright)
        upright = ground_pose(physics, pose->position, up);
    if (!upright)
        return false;
    ++m_rightings.value;
    log::get("physics")->info(
        "{} on {} righted after {} s on its side", class_name(), object().path(), rightAfter);
    (void)physics.reset(id, *upright);
    return true;
}

// Built anew from the current fields on each call, so nothing is cached here. ground_pose() uses
// it too, and so measures the ride height from the fields as they are now.
VehicleDesc VehicleController::desc() const
{
    VehicleDesc d = preset == VehiclePreset::Bus ? bus_preset() : car_preset();
    if (mass > 0.0f)
        d.mass = mass;
    if (engineForce > 0.0f)
        d.engine_force = engineForce;
    if (brakeForce > 0.0f)
        d.brake_force = brakeForce;
    // The field is in degrees, the description in radians.
    if (maxSteerAngle > 0.0f)
        d.max_steer_angle = glm::radians(maxSteerAngle);
    if (topSpeed > 0.0f)
        d.top_speed_kmh = topSpeed;
    // Kept apart from the plain overrides because the shape values depend on each other and on the
    // preset's wheels.
    fit_shape(d);
    return d;
}

// Expects d to hold the preset's wheels and box, since the overrides are scaled from or signed by
// them. Each override works alone, but the radius must be set before the ride height, which uses
// it.
void VehicleController::fit_shape(VehicleDesc& d) const
{
    for (int axis = 0; axis < 3; ++axis)
        if (chassisSize[axis] > 0.0f) {
            const float half = 0.5f * chassisSize[axis];
            // Must run before half_extents is overwritten, as it needs the old value. With a half
            // height of 0.5, a centre at -0.2 and a chassisSize of 1.5, the new half is 0.75 and
            // the centre moves to -0.3.
            d.centre_of_mass[axis] *= half / d.half_extents[axis];
            d.half_extents[axis] = half;
        }
    for (WheelDesc& w : d.wheels) {
        if (grip > 0.0f)
            w.friction_slip = grip;
        if (wheelRadius > 0.0f)
            w.radius = wheelRadius;
        // A wheelbase of 2.6 puts the steered wheels at z = 1.3 and the others at -1.3, whatever
        // the preset's axle positions were.
        if (wheelbase > 0.0f)
            w.connection.z = (w.steered ? 0.5f : -0.5f) * wheelbase; // the steered pair in front
        // copysign keeps each wheel on the side the preset put it; only the distance from the
        // middle changes.
        if (track > 0.0f)
            w.connection.x = std::copysign(0.5f * track, w.connection.x);
        if (rideHeight > 0.0f) {
            // Each wheel carries a quarter of the weight; the spring is per
            // kilogram, so it settles g / (4 k) below its rest length.
            const float sag = 9.81f / (4.0f * w.suspension_stiffness);
            // Solved from the resting state: mount, minus the compressed spring, minus the radius,
            // must equal -rideHeight. For height 0.6, radius 0.35, rest length 0.3 and stiffness
            // 40 the sag is 0.061 and the mount sits at -0.011; the wheel centre then rests at
            // -0.25 and its lowest point at -0.6.
            w.connection.y = -rideHeight + w.radius + w.suspension_rest_length - sag;
        }
    }
}

// The system is looked up by its serial on each call and no pointer is kept, so the result can be
// null and callers must check it.
PhysicsWorld* VehicleController::physics() const
{
    PhysicsSystem* s = PhysicsSystem::find(m_system.value);
    return s ? &s->physics() : nullptr;
}

float VehicleController::speed_kmh() const
{
    const PhysicsWorld* p = physics();
    return p ? p->speed_kmh(m_vehicle.value) : 0.0f;
}

float VehicleController::engine_rpm() const
{
    const PhysicsWorld* p = physics();
    return p ? p->engine_rpm_fraction(m_vehicle.value) : 0.0f;
}

// If the world has no physics system the component stays unregistered; speed and revs then read 0.
void VehicleController::on_enable()
{
    if (PhysicsSystem* s = PhysicsSystem::of(object().world()))
        s->add_vehicle(*this);
}

// Uses the stored serial, so the vehicle leaves the same system that holds it. The handles are
// cleared after that call, so they are still set while remove_vehicle runs.
void VehicleController::on_disable()
{
    if (PhysicsSystem* s = PhysicsSystem::find(m_system.value))
        s->remove_vehicle(*this);
    m_vehicle.value = {};
    m_system.value = 0;
}

// ---- CarController --------------------------------------------------------------

void CarController::reflect(ClassBuilder<CarController>& c)
{
    c.field("minEnginePitch", &CarController::minEnginePitch, positive)
        .field("maxEnginePitch", &CarController::maxEnginePitch, positive)
        .field("minEngineVolume", &CarController::minEngineVolume, not_negative)
        .field("maxEngineVolume", &CarController::maxEngineVolume, not_negative)
        .field("idleVolume", &CarController::idleVolume, not_negative)
        .field("highBeamLights", &CarController::highBeamLights)
        .field("lowBeamLights", &CarController::lowBeamLights)
        .property("highBeam", &CarController::high_beam, &CarController::set_high_beam)
        .property("lowBeam", &CarController::low_beam, &CarController::set_low_beam)
        .property("inputEnabled", &CarController::input_enabled, &CarController::set_input_enabled)
        .operation("enableInput", &CarController::enable_input)
        .operation("disableInput", &CarController::disable_input)
        .operation("toggleHighBeam", &CarController::toggle_high_beam)
        .operation("toggleLowBeam", &CarController::toggle_low_beam);
}

// The flag is stored even with no vehicle; on_enable() hands it to the vehicle later.
void CarController::set_input_enabled(bool on)
{
    m_input_enabled = on;
    if (PhysicsWorld* p = physics(); p && vehicle_id())
        (void)p->set_input_enabled(vehicle_id(), on);
}

// While inactive only the flag changes, and on_enable() brings the light objects in line.
void CarController::set_high_beam(bool on)
{
    m_high_beam = on;
    if (is_active_and_enabled())
        show_lights();
}

void CarController::set_low_beam(bool on)
{
    m_low_beam = on;
    if (is_active_and_enabled())
        show_lights();
}

// Applies both lists every time. An object in both ends up following the low beam, which is
// written last.
void CarController::show_lights()
{
    set_all_active(highBeamLights, m_high_beam);
    set_all_active(lowBeamLights, m_low_beam);
}

// Linear in the revs: with the default 0.8 to 2.0, half revs give 1.4.
float CarController::engine_pitch() const
{
    return minEnginePitch + (maxEnginePitch - minEnginePitch) * std::clamp(engine_rpm(), 0.0f, 1.0f);
}

float CarController::engine_volume() const
{
    // Idle volume off the throttle; on it, the revs set the volume.
    const float revs
        = minEngineVolume + (maxEngineVolume - minEngineVolume) * std::clamp(engine_rpm(), 0.0f, 1.0f);
    // Reverse throttle is negative but just as loud, hence abs. With input disabled the pedal
    // counts as released, because m_last still records what the player presses.
    const float pedal = m_input_enabled ? std::clamp(std::abs(m_last.value.throttle), 0.0f, 1.0f) : 0.0f;
    // Blends from idle to rev volume by pedal. With the defaults, half revs give 0.7, and half
    // throttle then gives 0.3 + 0.4 * 0.5 = 0.5.
    return idleVolume + (revs - idleVolume) * pedal;
}

void CarController::on_enable()
{
    // The base registers the vehicle first; before that there is no vehicle to pass the input flag
    // to.
    VehicleController::on_enable();
    if (PhysicsWorld* p = physics(); p && vehicle_id())
        (void)p->set_input_enabled(vehicle_id(), m_input_enabled);
    show_lights();
}

VehicleInput CarController::control(float)
{
    const PhysicsSystem* s = PhysicsSystem::of(object().world());
    const InputState& in = object().world()->input();
    const MobileInput* mi = s ? s->mobile_input() : nullptr;
    // Without a MobileInput the touch controls are empty and the mode is 0, so just automation,
    // keyboard and gamepad count, and the tilt value is not used.
    const DriveAxes a = mi ? mi->axes(in) : combine_drive(in, {}, 0, 0.5f);
    m_last.value = VehicleInput { a.throttle, a.brake, a.steer, a.handbrake };
    return m_last.value;
}

// ---- AiCarController ------------------------------------------------------------

void AiCarController::reflect(ClassBuilder<AiCarController>& c)
{
    c.field("waypoints", &AiCarController::waypoints)
        .field("loop", &AiCarController::loop)
        .property("maxSpeed", &AiCarController::max_speed, &AiCarController::set_max_speed, positive)
        .property("driving", &AiCarController::driving, &AiCarController::set_driving)
        .operation("setMaxSpeed", &AiCarController::set_max_speed)
        .operation("startDriving", &AiCarController::start_driving)
        .operation("stopDriving", &AiCarController::stop_driving);
}

// Stored here as well as passed to the live driver, because on_enable() builds a new driver from
// the stored value.
void AiCarController::set_max_speed(float kmh)
{
    if (!std::isfinite(kmh) || kmh <= 0.0f)
        script_error("maxSpeed must be > 0 km/h (got {})", kmh);
    m_max_speed = kmh;
    if (m_driver.value)
        m_driver.value->set_max_speed_kmh(kmh);
}

void AiCarController::set_driving(bool on)
{
    m_driving = on;
    if (m_driver.value)
        m_driver.value->set_enabled(on);
}

int AiCarController::laps() const
{
    // The driver is not dropped on disabling, so the count stays readable until the next
    // activation replaces the driver and starts again.
    return m_driver.value ? m_driver.value->laps() : 0;
}

void AiCarController::on_enable()
{
    // The driver is built before the base registers the vehicle, so it is ready as soon as the
    // system can ask for controls. Waypoint positions are copied here; moving the objects later
    // has no effect until the next activation.
    m_driver.value.emplace(positions(waypoints), m_max_speed, loop);
    m_driver.value->set_enabled(m_driving);
    VehicleController::on_enable();
}

// Returns neutral controls when the system, the driver or the chassis is missing.
VehicleInput AiCarController::control(float dt)
{
    PhysicsWorld* p = physics();
    if (!p || !m_driver.value)
        return {};
    const auto pose = p->chassis_transform(vehicle_id());
    if (!pose)
        return {};
    return m_driver.value->update(*pose, p->speed_kmh(vehicle_id()), dt);
}

// ---- WaypointFollower -----------------------------------------------------------

void WaypointFollower::reflect(ClassBuilder<WaypointFollower>& c)
{
    c.field("waypoints", &WaypointFollower::waypoints)
        .field("speed", &WaypointFollower::speed, not_negative)
        .field("loop", &WaypointFollower::loop)
        .operation("pause", &WaypointFollower::pause)
        .operation("resume", &WaypointFollower::resume);
}

// Before activation the request is remembered and a later one replaces it. It is held in an
// optional, so that 0, a pause without end, differs from no request.
void WaypointFollower::pause(float seconds)
{
    if (m_path.value)
        m_path.value->pause(seconds);
    else
        m_pending_pause.value = seconds;
}

void WaypointFollower::resume()
{
    // Also drops a pause asked for before activation, which would otherwise still take effect in
    // on_enable().
    m_pending_pause.value.reset();
    if (m_path.value)
        m_path.value->resume();
}

bool WaypointFollower::is_paused() const
{
    return m_path.value ? m_path.value->is_paused() : m_pending_pause.value.has_value();
}

void WaypointFollower::on_enable()
{
    // A fresh path each time, so progress from an earlier activation is lost.
    m_path.value.emplace(positions(waypoints), speed, loop);
    if (m_pending_pause.value) {
        m_path.value->pause(*m_pending_pause.value);
        // Used once: the next activation does not pause again by itself.
        m_pending_pause.value.reset();
    }
    // Placed at once, so the object does not show at its old position until the first step. With
    // no waypoints it stays where it is.
    if (!waypoints.empty()) {
        const Pose p = m_path.value->pose();
        transform().set_position(p.position);
        transform().set_rotation(p.rotation);
    }
    if (PhysicsSystem* s = PhysicsSystem::of(object().world()))
        s->add_follower(*this);
}

void WaypointFollower::on_disable()
{
    if (PhysicsSystem* s = PhysicsSystem::of(object().world()))
        s->remove_follower(*this);
    // With the path gone, a pause() while inactive is kept for the next activation.
    m_path.value.reset();
}

void WaypointFollower::advance(float dt)
{
    // A finished path stops writing the transform, so other code may move the object from then on.
    if (!m_path.value || m_path.value->is_finished())
        return;
    // Read every step, so a script can change speed on the way. A negative value counts as 0, and
    // so does NaN, since std::max returns its first argument when the comparison fails.
    m_path.value->set_speed(std::max(0.0f, speed));
    const Pose p = m_path.value->update(dt);
    transform().set_position(p.position);
    transform().set_rotation(p.rotation);
}

// ---- MobileInput ----------------------------------------------------------------

std::string_view input_mode_name(int mode)
{
    // Any int may come in; one outside the enum matches no case and gets the empty name.
    // set_mode() and the property check use that as their range test.
    switch (static_cast<InputMode>(mode)) {
    case InputMode::TouchButtons:
        return "buttons";
    case InputMode::Tilt:
        return "tilt";
    case InputMode::SteeringWheel:
        return "wheel";
    }
    return "";
}

std::optional<int> input_mode_from_name(std::string_view name)
{
    // The bound must grow with InputMode, or the name of a new mode would not be found.
    for (int m = 0; m < 3; ++m)
        if (input_mode_name(m) == name)
            return m;
    return std::nullopt;
}

DriveAxes combine_drive(const InputState& in, const TouchControls& touch, int mode, float tilt_full_g)
{
    // Automation replaces every other source, with no mixing, but its values are still limited to
    // the normal ranges.
    if (in.drive_override) {
        const DriveAxes& o = *in.drive_override;
        return { clamp_axis(o.throttle), clamp_axis(o.brake, 0.0f), clamp_axis(o.steer), o.handbrake };
    }
    const float keys_throttle = axis(in.key("up") || in.key("w"), in.key("down") || in.key("s"));
    const float keys_steer = axis(in.key("right") || in.key("d"), in.key("left") || in.key("a"));
    // The touch brake is not an analogue brake: it becomes throttle -1, like the back keys.
    const float pedals = axis(touch.throttle, touch.brake);
    float touch_steer = 0.0f;
    switch (static_cast<InputMode>(mode)) {
    case InputMode::TouchButtons:
        touch_steer = axis(touch.right, touch.left);
        break;
    case InputMode::Tilt:
        // Sideways acceleration as a share of full lock: 0.25 g at 0.5 g full gives 0.5, and
        // anything from 0.5 g up gives 1. The test keeps a zero setting from dividing.
        touch_steer = tilt_full_g > 0.0f ? clamp_axis(in.acceleration.x / tilt_full_g) : 0.0f;
        break;
    case InputMode::SteeringWheel:
        touch_steer = clamp_axis(touch.wheel);
        break;
    }
    DriveAxes out;
    // Sources compete and do not add: back keys at -1 beat a gamepad at 0.6, and the result is -1.
    out.throttle = clamp_axis(strongest({ keys_throttle, pedals, in.gamepad.throttle }));
    out.brake = clamp_axis(in.gamepad.brake, 0.0f);
    // Steering sources do add, then clamp: right key 1 with the wheel at -0.4 gives 0.6. The
    // gamepad is checked on its own, as a NaN in the sum would make clamp_axis zero the keys and
    // touch as well.
    out.steer
        = clamp_axis(keys_steer + touch_steer + (std::isfinite(in.gamepad.steer) ? in.gamepad.steer : 0.0f));
    out.handbrake = in.key("space") || touch.handbrake || in.gamepad.handbrake;
    return out;
}

void MobileInput::reflect(ClassBuilder<MobileInput>& c)
{
    c.property("inputMode", &MobileInput::mode, &MobileInput::set_mode,
         [](const int& m) {
             return input_mode_name(m).empty()
                 ? fmt::format("must be 0 (touch buttons), 1 (tilt) or 2 (steering wheel) (got {})", m)
                 : std::string();
         })
        .field("controlsCanvas", &MobileInput::controlsCanvas)
        .field("modeControls", &MobileInput::modeControls)
        .field("tiltFullSteer", &MobileInput::tiltFullSteer, positive)
        .operation("set_mode", &MobileInput::set_mode);
}

void MobileInput::set_mode(int mode)
{
    if (input_mode_name(mode).empty())
        script_error("input mode {} is not 0 (touch buttons), 1 (tilt) or 2 (steering wheel)", mode);
    m_mode = mode;
    m_touch.value = {}; // a held button of the old mode must not stick
    // While inactive the widgets are left alone; on_enable() shows the mode's group.
    if (is_active_and_enabled())
        show_mode();
}

bool MobileInput::controls_shown() const
{
    // A canvas hidden through a parent counts as not shown, and so does a missing one.
    const Object* canvas = controlsCanvas.get();
    return canvas && canvas->active_in_hierarchy();
}

// Each button is stored on its own, so left and right can both be held; combine_drive() cancels
// them.
void MobileInput::set_touch_button(std::string_view name, bool down)
{
    TouchControls& t = m_touch.value;
    if (name == "left")
        t.left = down;
    else if (name == "right")
        t.right = down;
    else if (name == "throttle")
        t.throttle = down;
    else if (name == "brake")
        t.brake = down;
    else if (name == "handbrake")
        t.handbrake = down;
    else
        script_error("no touch button '{}' (left, right, throttle, brake, handbrake)", name);
}

// Stored in every mode but read only in the steering wheel mode. A value that is not finite
// centres the wheel.
void MobileInput::set_wheel(float value)
{
    m_touch.value.wheel = clamp_axis(value);
}

void MobileInput::on_enable()
{
    if (PhysicsSystem* s = PhysicsSystem::of(object().world()))
        s->add_input(*this);
    show_mode();
}

void MobileInput::on_disable()
{
    if (PhysicsSystem* s = PhysicsSystem::of(object().world()))
        s->remove_input(*this);
    // A button held at this moment may get no release, so it is let go here and does not press on
    // after the next activation.
    m_touch.value = {};
}

void MobileInput::show_mode()
{
    // The list may be shorter than the number of modes: a mode without an entry just leaves the
    // other groups off.
    for (std::size_t i = 0; i < modeControls.size(); ++i)
        if (Object* o = modeControls.std::vector<Ref<Object>>::operator[](i).get())
            o->set_active(static_cast<int>(i) == m_mode);
}

} // namespace engine::physics
