// src/platform/render/renderer.h
#pragma once

#include <cstdint>
#include <memory>

#include <glm/vec2.hpp>

#include "platform/json/result.h"
#include "platform/render/font.h"
#include "platform/render/frame.h"
#include "platform/render/image.h"
#include "platform/render/mesh.h"

namespace engine::render {

// How the sun's shadows are drawn. Auto: blobs on software GL, where the
// shadow map's extra pass over every caster costs a quarter of the frame;
// the map on a GPU.
enum class ShadowMode : std::uint8_t { Auto, Map, Blobs };

// Edge smoothing of the 3D. Auto picks by the GL and the 3D's pixel count
// (Renderer::choose_quality); the UI is drawn smooth by its own shaders.
enum class Antialias : std::uint8_t {
    Auto,
    Off,
    Fxaa, // a post pass over the 3D at its own resolution, before any upscale
    Msaa, // 4 samples a pixel in the 3D's target, resolved before the present
};

struct RendererDesc {
    // Side of the sun's square shadow map; 0 picks 2048, or 1024 on software
    // GL, where each texel costs time every frame.
    int shadow_map_px = 0;
    ShadowMode shadows = ShadowMode::Auto;
    Antialias antialias = Antialias::Auto;
    // Four filtered shadow lookups per pixel (soft edges) rather than one;
    // one is much cheaper on software GL.
    bool soft_shadows = false;
    // The 3D scene is drawn at this fraction of the drawable's resolution
    // (0.25..1) and scaled up; the UI always draws at full resolution. Below 1
    // it trades sharpness for fill rate (software GL, slow phones). 0 picks
    // by the drawable's size (Renderer::choose_quality).
    float scene_scale = 0.0f;
    // The context is a software rasteriser even if its name does not say so
    // (the web masks the name; the page finds out another way).
    bool software = false;
};

// What the renderer draws the 3D with for a drawable of a given size.
struct Quality {
    float scene_scale = 1.0f;
    Antialias antialias = Antialias::Msaa;
    bool blob_shadows = false;
};

// The automatic choices (RendererDesc's 0 and Auto fields): on a GPU the 3D
// at full resolution with MSAA and the shadow map. On software GL, whose
// frame time follows the pixels shaded and the passes over them, blob
// shadows and FXAA (its multisample resolve costs more than the whole FXAA
// pass there), with the 3D at full resolution while the drawable has at
// most k_software_full_res_pixels (a phone in landscape, 844 x 390, has
// 329,160) and at half resolution above. A browser's software context
// (SwiftShader) shades a pixel at about half llvmpipe's speed: there the 3D
// is at half resolution at every size (a phone's GPU takes the GPU rule).
// Set fields win over the rule.
#ifdef __EMSCRIPTEN__
inline constexpr int k_software_full_res_pixels = 0;
#else
inline constexpr int k_software_full_res_pixels = 400'000;
#endif
Quality choose_quality(const RendererDesc& desc, bool software, glm::ivec2 drawable);

// Draws a Frame with OpenGL 3.3 core / WebGL 2 into the current context's
// default framebuffer: cameras by depth with sky, sun, shadow and fog, then
// particles, then the UI. Owns every GL object it makes and frees them when
// destroyed, so it must die before its context.
class Renderer {
public:
    // Needs a current context (Window::create makes one). Fails if a shader
    // does not compile or the shadow map cannot be made.
    static Result<Renderer> create(const RendererDesc& desc = {});

    Renderer(Renderer&&) noexcept;
    Renderer& operator=(Renderer&&) noexcept;
    ~Renderer();

    // Copies the mesh to the GPU; the id stays valid for the renderer's life.
    // An empty mesh gives id 0, which draws nothing.
    MeshId upload(const MeshData& mesh);

    // Draws coarse in place of mesh wherever mesh would cover fewer than
    // below_px pixels of radius on the first camera's screen (by its
    // bounds); coarse 0 draws nothing there (small parts vanish at a
    // distance). The coarse mesh may have a coarser level of its own; a link
    // that would close a loop, or names an unknown mesh, is ignored.
    void set_lod(MeshId mesh, MeshId coarse, float below_px);

    // Makes the font's atlas texture; returns the index UiText::font uses.
    int add_font(const Font& font);
    // The font of that index, or nullptr.
    const Font* font(int index) const;

    // Draws the whole frame into a drawable of that many pixels. Does not
    // swap: call Window::swap after (and read_pixels before, if wanted).
    void render(const Frame& frame, glm::ivec2 drawable_size);
    // Changes RendererDesc::scene_scale from the next frame on (clamped to
    // 0.25..1; 0 goes back to the automatic choice).
    void set_scene_scale(float scale);
    // The scale of the last frame drawn (before the first: for a 1280 x 720 drawable).
    float scene_scale() const;
    // The smoothing of the last frame drawn (likewise).
    Antialias antialias() const;
    // True when the context is a software rasteriser (Mesa's llvmpipe, softpipe, SwiftShader).
    bool is_software() const;

    // The last rendered frame, RGBA8, rows top to bottom. Call before swap.
    Image read_pixels() const;

    struct Stats {
        int draw_calls = 0;
        int triangles = 0;
    };
    // Counts for the last render().
    Stats last_stats() const;

private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine::render
