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
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * m;
}

Mat4 MeshRenderer::model_matrix() const
{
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
    l.sun_color = rgb(color) * intensity;
    l.ambient = rgb(ambient);
    l.shadows = shadows;
    l.shadow_radius = shadowRadius;
}

void Light::reflect(ClassBuilder<Light>& c)
{
    c.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambient", &Light::ambient)
        .field("shadows", &Light::shadows)
        .field("shadowRadius", &Light::shadowRadius);
}

void Environment::apply(Lighting& l) const
{
    l.sky_top = rgb(skyTop);
    l.sky_horizon = rgb(skyHorizon);
    l.fog_color = rgb(fogColor);
    l.fog_start = fogStart;
    l.fog_end = fogEnd;
}

void Environment::reflect(ClassBuilder<Environment>& c)
{
    c.field("skyTop", &Environment::skyTop)
        .field("skyHorizon", &Environment::skyHorizon)
        .field("fogColor", &Environment::fogColor)
        .field("fogStart", &Environment::fogStart)
        .field("fogEnd", &Environment::fogEnd);
}

void ParticleSystem::on_awake()
{
    if (playOnAwake)
        play();
}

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
    const float max_tilt = std::clamp(spread, 0.0f, 1.0f) * 1.5707964f;
    const std::size_t cap = static_cast<std::size_t>(std::max(0, maxParticles));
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
    std::erase_if(m_particles, [this](const Particle& p) { return p.age >= lifetime; });
    if (!m_playing)
        return;
    if (m_burst_due) {
        m_burst_due = false;
        emit(burst);
    }
    float emit_time = dt;
    if (!loop) {
        emit_time = std::clamp(duration - m_elapsed, 0.0f, dt);
    }
    m_elapsed += dt;
    m_carry += std::max(0.0f, rate) * emit_time;
    const int n = static_cast<int>(m_carry);
    m_carry -= static_cast<float>(n);
    emit(n);
    if (!loop && m_elapsed >= duration)
        m_playing = false;
}

void ParticleSystem::append_billboards(std::vector<Billboard>& out) const
{
    for (const auto& p : m_particles) {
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
}

} // namespace engine::render
