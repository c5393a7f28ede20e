/*
 * Turns the scene's components into the plain values a renderer draws from: draw items, camera
 * views, lighting, shadow patches and billboards. Components work in the scene's axes, and
 * to_render_space mirrors their positions and directions on the way out; append_snowfall works in
 * render axes from the start. ParticleSystem is the one class here that keeps running state: play
 * arms it, simulate moves, expires and emits particles, and append_billboards turns the live ones
 * into sprites without changing them. The reflect functions tie field names to members, and
 * register_classes adds the classes to the registry.
 */
#include "platform/render/components.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine::render {
namespace {

Vec3 rgb(const Color& c)
{
    return { c.r, c.g, c.b };
}

} // namespace

Mat4 to_render_space(const Mat4& m)
{
    // Multiplying from the left mirrors the result of m, not its input: a translation of (1, 2, 3)
    // becomes (1, 2, -3).
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * m;
}

Mat4 MeshRenderer::model_matrix() const
{
    // A vertex is scaled by size first, then moved by offset, then taken to the world, so size
    // does not stretch offset: with size 10 and offset 1, a vertex at 0.5 lands at 6 on that axis.
    return glm::scale(glm::translate(transform().world_matrix(), offset), size);
}

DrawItem MeshRenderer::draw_item(MeshId mesh) const
{
    DrawItem d;
    d.mesh = mesh;
    d.model = to_render_space(model_matrix());
    d.material.color = color.vec();
    d.material.pattern = pattern;
    d.material.pattern_scale = patternScale;
    d.material.pattern_color = patternColor.vec();
    d.material.emissive = emissive;
    d.cast_shadows = castShadows;
    return d;
}

void MeshRenderer::reflect(ClassBuilder<MeshRenderer>& c)
{
    // These strings are the names the values go by outside the code; "road" and "grass" stand for
    // RoadMarkings and Noise, so renaming an enumerator need not touch them.
    c.enumeration("primitive", &MeshRenderer::primitive,
         { { "box", Primitive::Box }, { "cylinder", Primitive::Cylinder }, { "sphere", Primitive::Sphere },
             { "plane", Primitive::Plane }, { "capsule", Primitive::Capsule }, { "quad", Primitive::Quad } })
        .field("color", &MeshRenderer::color)
        .enumeration("pattern", &MeshRenderer::pattern,
            { { "none", Pattern::None }, { "road", Pattern::RoadMarkings }, { "checker", Pattern::Checker },
                { "stripes", Pattern::Stripes }, { "grass", Pattern::Noise } })
        .field("patternScale", &MeshRenderer::patternScale)
        .field("patternColor", &MeshRenderer::patternColor)
        .field("emissive", &MeshRenderer::emissive)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("size", &MeshRenderer::size)
        .field("offset", &MeshRenderer::offset);
}

CameraView Camera::view() const
{
    CameraView v;
    const Transform& t = transform();
    const Vec3 eye = to_render_space(t.position());
    // Eye, forward and up are mirrored one by one and lookAt builds the view from them, so it
    // stays a pure rotation and translation. Inverting the mirrored world matrix would leave a
    // reflection in the view. An unturned camera looks along (0, 0, -1) here.
    v.view = glm::lookAt(eye, eye + to_render_space(t.forward()), to_render_space(t.up()));
    v.fov_y_deg = fieldOfView;
    v.near_plane = nearClip;
    v.far_plane = farClip;
    v.viewport = viewport;
    v.depth = depth;
    v.clear = clear;
    v.orthographic = orthographic;
    v.ortho_size = orthographicSize;
    return v;
}

void Camera::reflect(ClassBuilder<Camera>& c)
{
    c.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("depth", &Camera::depth)
        .field("viewport", &Camera::viewport)
        .field("clear", &Camera::clear)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize);
}

void Light::apply(Lighting& l) const
{
    l.sun_direction = to_render_space(transform().forward());
    // Intensity scales the sun alone; both ambient colours go through as they are set.
    l.sun_color = rgb(color) * intensity;
    l.ambient = rgb(ambient);
    l.ground_ambient = rgb(groundAmbient);
    l.shadows = shadows;
    l.shadow_radius = shadowRadius;
}

void Light::reflect(ClassBuilder<Light>& c)
{
    c.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambient", &Light::ambient)
        .field("groundAmbient", &Light::groundAmbient)
        .field("shadows", &Light::shadows)
        .field("shadowRadius", &Light::shadowRadius);
}

// Writes none of the fields that Light::apply writes, so the two can run in either order. The
// snowfall and snowflakeSize fields are not passed on here.
void Environment::apply(Lighting& l) const
{
    l.sky_top = rgb(skyTop);
    l.sky_horizon = rgb(skyHorizon);
    l.fog_color = rgb(fogColor);
    l.fog_start = fogStart;
    l.fog_end = fogEnd;
    l.horizon_ground = horizonGround.vec();
    l.hills_deg = hills;
}

void Environment::reflect(ClassBuilder<Environment>& c)
{
    c.field("skyTop", &Environment::skyTop)
        .field("skyHorizon", &Environment::skyHorizon)
        .field("fogColor", &Environment::fogColor)
        .field("fogStart", &Environment::fogStart)
        .field("fogEnd", &Environment::fogEnd)
        .field("horizonGround", &Environment::horizonGround)
        .field("hills", &Environment::hills)
        .field("snowfall", &Environment::snowfall)
        .field("snowflakeSize", &Environment::snowflakeSize);
}

ShadowBlob BlobShadow::blob() const
{
    const Mat4 world = transform().world_matrix();
    ShadowBlob b;
    b.centre = to_render_space(Vec3(world * glm::vec4(offset, 1.0f)));
    // Only the heading turns the patch: it stays flat on the ground.
    Vec3 forward = transform().forward();
    forward.y = 0.0f;
    // An object facing straight up or down has no heading, and normalizing a zero vector would
    // give NaN, so the patch falls back to +Z.
    forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : Vec3(0, 0, 1);
    // A quarter turn of forward about the y axis: (0, 0, 1) gives (1, 0, 0), the scene's right.
    const Vec3 right(forward.z, 0.0f, -forward.x);
    // The lengths of the matrix's x and z columns are the object's world scale along its own axes.
    const float sx = glm::length(Vec3(world[0])), sz = glm::length(Vec3(world[2]));
    // The axes are half extents: a size of 2 on an object scaled by 1.5 gives an axis 1.5 long. A
    // negative size counts as zero.
    b.axis_x = to_render_space(right * (0.5f * std::max(size.x, 0.0f) * sx));
    b.axis_z = to_render_space(forward * (0.5f * std::max(size.y, 0.0f) * sz));
    b.opacity = std::clamp(opacity, 0.0f, 1.0f);
    return b;
}

void BlobShadow::reflect(ClassBuilder<BlobShadow>& c)
{
    c.field("size", &BlobShadow::size)
        .field("offset", &BlobShadow::offset)
        .field("opacity", &BlobShadow::opacity);
}

void append_snowfall(
    std::vector<Billboard>& out, int count, float size, glm::vec3 eye, glm::vec3 forward, float time)
{
    count = std::clamp(count, 0, 4000);
    // Written as a negated test so that a NaN size is turned away too.
    if (count == 0 || !(size > 0.0f))
        return;
    // A box of air ahead of the camera; the flakes' pattern repeats with
    // the box's size, so wrapping a flake into it keeps it where it was.
    const glm::vec3 box(48.0f, 28.0f, 48.0f);
    // Looking along an axis of the box, the 48 m depth reaches from 6 m behind the eye to 42 m
    // ahead.
    const glm::vec3 centre = eye + forward * 18.0f;
    // The same seed on each call gives flake i the same draws every frame, so its path depends on
    // time alone and nothing is stored between frames. Adding or removing a draw in the loop
    // changes the whole pattern.
    std::uint32_t rng = 0x2545f491u;
    const auto next = [&rng] {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
        return static_cast<float>(rng >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        const glm::vec3 seed(next(), next(), next());
        const float fall = 0.9f + 0.6f * next(); // metres a second
        const float phase = 6.2831853f * next();
        // Drifting sideways as they fall, each at its own sway.
        glm::vec3 p = seed * box;
        p.y -= fall * time;
        p.x += 0.6f * std::sin(0.8f * time + phase) + 0.3f * time;
        p.z += 0.6f * std::cos(0.6f * time + phase);
        const glm::vec3 rel = p - centre;
        // Wraps each axis to within half a box of the centre: 30 m off on a 48 m side gives 1.125,
        // whose fraction 0.125 becomes -0.375, or -18 m, exactly one box away.
        p = centre + (glm::fract(rel / box + 0.5f) - 0.5f) * box;
        Billboard b;
        b.position = p;
        b.size = size * (0.7f + 0.6f * seed.x);
        b.color = { 1.0f, 1.0f, 1.0f, 0.9f };
        out.push_back(b);
    }
}

void ParticleSystem::on_awake()
{
    if (playOnAwake)
        play();
}

// Restarts the timing but keeps live particles. The burst is only marked as due; the next simulate
// emits it, from wherever the object is then.
void ParticleSystem::play()
{
    m_playing = true;
    m_elapsed = 0.0f;
    m_carry = 0.0f;
    m_burst_due = burst > 0;
}

void ParticleSystem::stop()
{
    m_playing = false;
}

void ParticleSystem::clear()
{
    m_particles.clear();
}

// The state must not be zero, since xorshift would then return zero for ever; from a non-zero
// start it never gets there.
float ParticleSystem::random01()
{
    // xorshift32: particles are decoration, so they keep their own generator
    // rather than drawing from the game's seeded one.
    m_rng ^= m_rng << 13;
    m_rng ^= m_rng >> 17;
    m_rng ^= m_rng << 5;
    return static_cast<float>(m_rng >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::emit(int count)
{
    const Transform& t = transform();
    const Vec3 origin = t.position();
    const Vec3 up_axis = t.up();
    const Vec3 side = t.right();
    const Vec3 front = t.forward();
    // A spread of 0.3 allows a tilt of up to 27 degrees from the up axis.
    const float max_tilt = std::clamp(spread, 0.0f, 1.0f) * 1.5707964f;
    const std::size_t cap = static_cast<std::size_t>(std::max(0, maxParticles));
    // Particles beyond the cap are dropped, not held back for later; a negative maxParticles
    // counts as zero.
    for (int i = 0; i < count && m_particles.size() < cap; ++i) {
        const float tilt = max_tilt * random01();
        const float around = 6.2831853f * random01();
        const Vec3 dir = up_axis * std::cos(tilt)
            + (side * std::cos(around) + front * std::sin(around)) * std::sin(tilt);
        m_particles.push_back({ origin, dir * speed, 0.0f });
    }
}

void ParticleSystem::simulate(float dt)
{
    if (dt < 0.0f)
        dt = 0.0f;
    const Vec3 g(0.0f, -9.81f * gravity, 0.0f);
    for (auto& p : m_particles) {
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        p.age += dt;
    }
    // Expiring before emitting frees room under the cap. New particles keep age 0 and stay at the
    // origin until the next step.
    std::erase_if(m_particles, [this](const Particle& p) { return p.age >= lifetime; });
    if (!m_playing)
        return;
    if (m_burst_due) {
        m_burst_due = false;
        emit(burst);
    }
    float emit_time = dt;
    if (!loop) {
        // Only the part of the step inside the duration emits: with duration 1, 0.9 s elapsed and
        // a step of 0.25 s, that is 0.1 s.
        emit_time = std::clamp(duration - m_elapsed, 0.0f, dt);
    }
    m_elapsed += dt;
    // The fraction is carried over so that low rates still emit: 10 a second at 0.016 s adds 0.16
    // a step, so the seventh step reaches 1.12, emits one and keeps 0.12.
    m_carry += std::max(0.0f, rate) * emit_time;
    const int n = static_cast<int>(m_carry);
    m_carry -= static_cast<float>(n);
    emit(n);
    // Checked after emitting, so the last partial step, or a burst with zero duration, still comes
    // out.
    if (!loop && m_elapsed >= duration)
        m_playing = false;
}

void ParticleSystem::append_billboards(std::vector<Billboard>& out) const
{
    for (const auto& p : m_particles) {
        // A lifetime of zero or less would make the division meaningless, so such particles take
        // their end look.
        const float k = lifetime > 0.0f ? std::clamp(p.age / lifetime, 0.0f, 1.0f) : 1.0f;
        Billboard b;
        b.position = to_render_space(p.position);
        b.size = size + (endSize - size) * k;
        b.color = glm::mix(startColor.vec(), endColor.vec(), k);
        b.additive = additive;
        out.push_back(b);
    }
}

void ParticleSystem::reflect(ClassBuilder<ParticleSystem>& c)
{
    c.field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("loop", &ParticleSystem::loop)
        .field("duration", &ParticleSystem::duration)
        .field("rate", &ParticleSystem::rate)
        .field("burst", &ParticleSystem::burst)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("speed", &ParticleSystem::speed)
        .field("spread", &ParticleSystem::spread)
        .field("size", &ParticleSystem::size)
        .field("endSize", &ParticleSystem::endSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("endColor", &ParticleSystem::endColor)
        .field("gravity", &ParticleSystem::gravity)
        .field("additive", &ParticleSystem::additive)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .operation("play", &ParticleSystem::play)
        .operation("stop", &ParticleSystem::stop)
        .operation("clear", &ParticleSystem::clear);
}

void register_classes(Registry& r)
{
    r.add<MeshRenderer>("MeshRenderer");
    r.add<Camera>("Camera");
    r.add<Light>("Light");
    r.add<Environment>("Environment");
    r.add<ParticleSystem>("ParticleSystem");
    r.add<BlobShadow>("BlobShadow");
}

} // namespace engine::render
