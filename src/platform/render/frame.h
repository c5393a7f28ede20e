// src/platform/render/frame.h
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine::render {

// What one frame shows, described without any scene concepts: the scene
// layer fills one of these per frame and hands it to Renderer::render.

// A mesh uploaded to the renderer; 0 is no mesh (the item is skipped).
struct MeshId {
    std::uint32_t value = 0;
    friend bool operator==(MeshId, MeshId) = default;
};

// Procedural surface patterns, computed in metres of the object's own axes
// (so they keep their size whatever the model matrix's scale).
enum class Pattern : std::uint8_t {
    None,
    RoadMarkings, // asphalt in `color`; dashed centre line and edge lines in `pattern_color`; runs along Z
    Checker, // squares of `pattern_scale` metres, `color` and `pattern_color`
    Stripes, // stripes `pattern_scale` metres wide across X
    Noise, // grass-like mottling of `color`, features about `pattern_scale` metres
};

struct Material {
    glm::vec4 color { 1, 1, 1, 1 }; // linear RGBA; alpha < 1 draws blended after opaque items
    Pattern pattern = Pattern::None;
    float pattern_scale = 1.0f; // metres; for road markings the dash period is 6 m times this
    glm::vec4 pattern_color { 1, 1, 1, 1 };
    bool emissive = false; // unlit full colour: lamps, glowing signs
};

struct DrawItem {
    MeshId mesh;
    glm::mat4 model { 1.0f };
    Material material;
    bool cast_shadows = true;
};

struct CameraView {
    glm::mat4 view { 1.0f }; // world to camera
    float fov_y_deg = 60.0f; // perspective only
    float near_plane = 0.1f;
    float far_plane = 1000.0f;
    glm::vec4 viewport { 0, 0, 1, 1 }; // normalized x, y, w, h; origin bottom-left
    int depth = 0; // lower depths draw first
    bool clear = true; // sky behind the scene; false keeps the colour beneath (depth is always fresh)
    bool orthographic = false;
    float ortho_size = 5.0f; // half the view's height in world units
};

struct Lighting {
    glm::vec3 sun_direction { -0.4f, -1.0f, -0.3f }; // the way the light travels
    glm::vec3 sun_color { 1.0f, 0.96f, 0.88f };
    // Hemisphere ambient: `ambient` from the sky onto faces that look up,
    // `ground_ambient` bounced from the ground onto faces that look down.
    glm::vec3 ambient { 0.35f, 0.38f, 0.42f };
    glm::vec3 ground_ambient { 0.24f, 0.23f, 0.20f };
    glm::vec3 fog_color { 0.72f, 0.80f, 0.88f };
    float fog_start = 60.0f; // metres from the camera; fog_end <= fog_start turns fog off
    float fog_end = 250.0f;
    glm::vec3 sky_top { 0.30f, 0.52f, 0.85f };
    glm::vec3 sky_horizon { 0.75f, 0.84f, 0.93f };
    // The land beyond the scene's own ground, drawn to the horizon at height 0
    // where no mesh covers the view (lit and fogged like a mesh): the world
    // has no edge. Alpha 0 leaves the sky's own colour below the horizon.
    glm::vec4 horizon_ground { 0.33f, 0.50f, 0.22f, 1.0f };
    // Height of the hills on the horizon, in degrees of view above it; 0: none.
    float hills_deg = 2.5f;
    bool shadows = true;
    // The sun's shadow covers a square of 2 x shadow_radius metres: centred
    // ahead of the first camera, or on shadow_centre when one is set.
    float shadow_radius = 40.0f;
    std::optional<glm::vec3> shadow_centre;
};

// A soft dark patch on the ground under a vehicle or a character: the cheap
// shadow where a shadow map costs too much (software GL).
struct ShadowBlob {
    glm::vec3 centre { 0, 0, 0 }; // on the ground
    glm::vec3 axis_x { 0.5f, 0, 0 }; // half extents along the ground, world axes
    glm::vec3 axis_z { 0, 0, 0.5f };
    float opacity = 0.5f; // darkness at the middle
};

// A camera-facing particle: a soft round sprite.
struct Billboard {
    glm::vec3 position { 0, 0, 0 };
    float size = 1.0f; // metres across
    glm::vec4 color { 1, 1, 1, 1 };
    bool additive = false; // glow (fire, sparks) rather than alpha (smoke, dust)
};

enum class FillMode : std::uint8_t {
    None,
    Horizontal, // grows from the left edge
    Vertical, // grows from the bottom edge
    Radial360, // sweeps clockwise from 12 o'clock
};

// UI coordinates are pixels of the drawable, origin at the top left.
struct UiRect {
    glm::vec4 rect { 0, 0, 0, 0 }; // x, y, w, h
    glm::vec4 color { 1, 1, 1, 1 };
    float corner_radius_px = 0.0f;
    FillMode fill = FillMode::None;
    float fill_amount = 1.0f; // clamped to 0..1
    int icon = -1; // >= 0: that icon of kIconNames (ui_icons.h) over the rect, tinted by color
    float rotation_deg = 0.0f; // clockwise about the rect's centre
};

enum class Align : std::uint8_t { Start, Centre, End }; // left/top, centre/middle, right/bottom

struct UiText {
    std::string text; // UTF-8; '\n' starts a new line
    glm::vec2 position { 0, 0 }; // offset added to the aligned position
    float size_px = 24.0f; // line height in pixels
    glm::vec4 color { 1, 1, 1, 1 };
    Align h_align = Align::Start;
    Align v_align = Align::Start;
    glm::vec4 rect { 0, 0, 0, 0 }; // the box aligned within; zero size aligns at its corner
    int font = 0; // index from Renderer::add_font
    float rotation_deg = 0.0f; // clockwise about the rect's centre
};

// One UI draw: a rect or a text, optionally clipped. Both kinds live side by
// side rather than in a std::variant: GCC 12 reports false -Wrestrict errors
// when vectors of variants holding strings grow.
struct UiCommand {
    enum class Kind : std::uint8_t { Rect, Text };

    UiCommand(UiRect r, std::optional<glm::vec4> clip_px = std::nullopt)
        : kind(Kind::Rect)
        , rect(r)
        , clip(clip_px)
    {
    }
    UiCommand(UiText t, std::optional<glm::vec4> clip_px = std::nullopt)
        : kind(Kind::Text)
        , text(std::move(t))
        , clip(clip_px)
    {
    }

    Kind kind;
    UiRect rect; // when kind is Rect
    UiText text; // when kind is Text
    std::optional<glm::vec4> clip; // x, y, w, h px; nothing outside it is drawn
};

struct Frame {
    std::vector<CameraView> cameras;
    std::vector<DrawItem> items;
    std::vector<Billboard> billboards;
    std::vector<ShadowBlob> blobs; // drawn when the sun's shadows are blobs (RendererDesc::shadows)
    Lighting lighting;
    std::vector<UiCommand> ui; // drawn after every camera, in this order
};

} // namespace engine::render
