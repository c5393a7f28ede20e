// src/platform/render/render_system.h
// In the game: world.get<RenderSystem>()->add_ui_pass(...) (src/app/app.cpp).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/world.h"
#include "platform/render/font.h"
#include "platform/render/frame.h"

namespace engine::model {
class ModelPart;
} // namespace engine::model

namespace engine::render {

class Renderer;

// Draws the loaded scenes: each frame it builds a render::Frame from the
// active Camera, Light, Environment, MeshRenderer, ModelPart, BlobShadow and
// ParticleSystem components (and the Environment's snowfall), lets the UI passes append their commands, and
// hands it to the Renderer. Without a renderer (headless) frames are only built on request and nothing is
// drawn; the components still exist and reflect.
class RenderSystem final : public System {
public:
    // Called once per drawn frame after the scene's items, in the order
    // added: append UI commands (pixels of the drawable, origin top-left).
    using UiPass = std::function<void(Frame& frame, glm::ivec2 drawable)>;

    // The UI font shipped with the build (Comfortaa Bold, from fonts-comfortaa).
    static std::filesystem::path default_font_file();

    // renderer: null runs headless. The renderer must outlive this system.
    // A font that cannot be read is logged; text then draws nothing.
    explicit RenderSystem(
        Renderer* renderer = nullptr, const std::filesystem::path& font_file = default_font_file());
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    void add_ui_pass(UiPass pass);

    // True when frames are drawn (a window and its renderer exist).
    bool is_windowed() const { return m_renderer != nullptr; }
    Renderer* renderer() const { return m_renderer; }

    // The UI font (UiText::font 0): loaded with the renderer when windowed,
    // on first use headless (only text measuring needs it there); nullptr if
    // no font file could be read (text then draws nothing; logged once).
    const Font* font() const;

    // The drawable's size in pixels; set by the window each frame.
    void set_drawable_size(glm::ivec2 size) { m_drawable = size; }
    glm::ivec2 drawable_size() const { return m_drawable; }

    // The frame the active components describe, with the UI passes run
    // (headless too: tests read it). Cameras sorted by depth.
    Frame build_frame(World& world) const;
    // The last frame drawn (empty before the first, and always headless).
    const Frame& last_frame() const { return m_last; }

    // System: moves the particles and the snowfall on (scaled time).
    void animate(World& world, float dt) override;
    // System: builds and draws the frame; nothing headless.
    void render(World& world) override;

private:
    Renderer* m_renderer = nullptr;
    std::filesystem::path m_font_file;
    mutable std::optional<Font> m_font;
    mutable bool m_font_tried = false;
    std::vector<UiPass> m_ui_passes;
    glm::ivec2 m_drawable { 1280, 720 };
    Frame m_last;
    // A model part's mesh on the GPU, uploaded the first time it is drawn.
    MeshId part_mesh(const model::ModelPart& part) const;

    double m_time = 0.0; // scaled seconds animated, for the snowfall
    struct Meshes;
    std::unique_ptr<Meshes> m_meshes; // the primitives' and model meshes' ids on the GPU
};

} // namespace engine::render
