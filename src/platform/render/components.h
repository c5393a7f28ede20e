// src/platform/render/components.h
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/render/frame.h"

namespace engine::render {

// The scene's drawable parts. Content sets their registered fields; the
// RenderSystem reads the active ones each frame.

// The scene's axes are left-handed (x right, y up, z forward, as seen by a
// camera); the renderer's are right-handed. Mirroring Z maps one onto the
// other; the renderer turns the mirrored winding back by the matrix's sign.
inline Vec3 to_render_space(Vec3 v)
{
    return { v.x, v.y, -v.z };
}
Mat4 to_render_space(const Mat4& m);

enum class Primitive : std::uint8_t { Box, Cylinder, Sphere, Plane, Capsule, Quad };

// A primitive mesh drawn at its object's world matrix, scaled and offset in
// the object's own axes (so a 10 m road plane needs no scaled object).
class MeshRenderer final : public Component {
public:
    Primitive primitive = Primitive::Box;
    Color color;
    Pattern pattern = Pattern::None;
    float patternScale = 1.0f; // metres
    Color patternColor { 1, 1, 1, 1 };
    bool emissive = false;
    bool castShadows = true;
    Vec3 size { 1.0f }; // the primitive's local scale
    Vec3 offset { 0.0f }; // local position of its centre

    // World matrix x local offset x size, in the scene's axes.
    Mat4 model_matrix() const;
    // What the renderer draws (in its axes).
    DrawItem draw_item(MeshId mesh) const;

    static void reflect(ClassBuilder<MeshRenderer>& c);
};

// A view into the scene from its object (looking along +Z, up +Y). Cameras
// draw by depth; one with a smaller viewport draws picture-in-picture.
class Camera final : public Component {
public:
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    int depth = 0;
    Vec4 viewport { 0, 0, 1, 1 }; // normalized x, y, w, h from the bottom left
    bool clear = true; // sky and fresh depth; false draws over the cameras before
    bool orthographic = false;
    float orthographicSize = 5.0f; // half the view's height, metres

    CameraView view() const;

    static void reflect(ClassBuilder<Camera>& c);
};

// The sun: a directional light shining along its object's forward axis.
// The first active one lights the frame. Ambient light is a hemisphere:
// `ambient` from the sky onto faces looking up, `groundAmbient` bounced
// from the ground onto faces looking down (a snow field bounces more).
class Light final : public Component {
public:
    Color color { 1.0f, 0.96f, 0.88f, 1 };
    float intensity = 1.0f;
    Color ambient { 0.35f, 0.38f, 0.42f, 1 };
    Color groundAmbient { 0.24f, 0.23f, 0.20f, 1 };
    bool shadows = true;
    float shadowRadius = 40.0f; // metres around the view covered by the shadow

    void apply(Lighting& lighting) const;

    static void reflect(ClassBuilder<Light>& c);
};

// Sky, fog, the land to the horizon and falling snow. The first active one
// sets the frame's; without one the renderer's defaults stay.
class Environment final : public Component {
public:
    Color skyTop { 0.30f, 0.52f, 0.85f, 1 };
    Color skyHorizon { 0.75f, 0.84f, 0.93f, 1 };
    Color fogColor { 0.72f, 0.80f, 0.88f, 1 };
    float fogStart = 60.0f; // metres; fogEnd <= fogStart: no fog
    float fogEnd = 250.0f;
    // The flat land at height 0 beyond the scene's own ground, out to the
    // horizon (alpha 0: none), and the hills on the horizon, in degrees of
    // view above it (0: none).
    Color horizonGround { 0.33f, 0.50f, 0.22f, 1 };
    float hills = 2.5f;
    // Snowflakes falling around the camera: how many are in the air at once
    // (0: no snow, at most 4000), and their size in metres.
    int snowfall = 0;
    float snowflakeSize = 0.12f;

    void apply(Lighting& lighting) const;

    static void reflect(ClassBuilder<Environment>& c);
};

// A soft dark patch on the ground under the object: its shadow where the
// renderer draws blob shadows (software GL) rather than a shadow map. It
// lies flat at `offset` in the object's own axes (the ground under it),
// turned with the object's heading, `size` metres across (x) and along (z).
class BlobShadow final : public Component {
public:
    Vec2 size { 2.0f, 4.0f };
    Vec3 offset { 0.0f };
    float opacity = 0.55f; // darkness at the middle, 0..1

    // What the renderer draws (in its axes).
    ShadowBlob blob() const;

    static void reflect(ClassBuilder<BlobShadow>& c);
};

// Snowflakes for the frame around the camera at eye looking along forward
// (render axes): `count` flakes from a fixed pattern repeating every few
// tens of metres, so they stay put in the world as the camera moves and
// fall on as `time` (seconds) runs.
void append_snowfall(
    std::vector<Billboard>& out, int count, float size, glm::vec3 eye, glm::vec3 forward, float time);

// Soft round sprites emitted from the object: a burst when played and/or a
// steady rate while playing. Particles live in world space and are drawn
// as billboards; they move on scaled time.
class ParticleSystem final : public Component {
public:
    bool playOnAwake = true;
    bool loop = true; // emit at `rate` until stopped; false: only `duration`
    float duration = 1.0f; // seconds of rate emission when not looping
    float rate = 10.0f; // particles a second
    int burst = 0; // particles at once when played
    float lifetime = 1.0f; // seconds
    float speed = 2.0f; // metres a second, along the object's up axis ...
    float spread = 0.3f; // ... tilted by up to this fraction of 90 degrees
    float size = 0.5f; // metres across at birth
    float endSize = 0.5f; // and at death
    Color startColor { 1, 1, 1, 1 };
    Color endColor { 1, 1, 1, 0 };
    float gravity = 0.0f; // times 9.81 m/s^2 downwards
    bool additive = false;
    int maxParticles = 500;

    void play();
    void stop(); // no new particles; the live ones finish
    void clear();
    bool is_playing() const { return m_playing; }
    std::size_t particle_count() const { return m_particles.size(); }

    // Moves, ages and emits by dt seconds.
    void simulate(float dt);
    void append_billboards(std::vector<Billboard>& out) const;

    static void reflect(ClassBuilder<ParticleSystem>& c);

private:
    void on_awake() override;
    void emit(int count);
    float random01();

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
    };
    std::vector<Particle> m_particles;
    bool m_playing = false;
    float m_elapsed = 0.0f;
    float m_carry = 0.0f; // fractional particles owed by the rate
    bool m_burst_due = false;
    std::uint32_t m_rng = 0x9e3779b9u;
};

// Adds the classes above to the registry.
void register_classes(Registry& r);

} // namespace engine::render
