// src/platform/render/renderer.h
#pragma once

#include <memory>

#include <glm/vec2.hpp>

#include "platform/json/result.h"
#include "platform/render/font.h"
#include "platform/render/frame.h"
#include "platform/render/image.h"
#include "platform/render/mesh.h"

namespace engine::render {

struct RendererDesc {
    // Side of the sun's square shadow map; 0 picks 2048, or 1024 on software
    // GL, where each texel costs time every frame.
    int shadow_map_px = 0;
    // Four filtered shadow lookups per pixel (soft edges) rather than one;
    // one is much cheaper on software GL.
    bool soft_shadows = false;
    // The 3D scene is drawn at this fraction of the drawable's resolution
    // (0.25..1) and scaled up; the UI always draws at full resolution. Below 1
    // it trades sharpness for fill rate (software GL, slow phones). 0 picks
    // 0.5 on software GL and 1 on a GPU.
    float scene_scale = 0.0f;
    // The context is a software rasteriser even if its name does not say so
    // (the web masks the name; the page finds out another way).
    bool software = false;
};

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
    // Changes RendererDesc::scene_scale from the next frame on (clamped to 0.25..1).
    void set_scene_scale(float scale);
    float scene_scale() const;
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
