#include "platform/render/render_system.h"

#include <algorithm>
#include <array>

#include "platform/core/log.h"
#include "platform/render/components.h"
#include "platform/render/primitives.h"
#include "platform/render/renderer.h"

namespace engine::render {
namespace {

auto logger()
{
    return log::get("render");
}

} // namespace

struct RenderSystem::Meshes {
    std::array<MeshId, 6> ids {};
};

std::filesystem::path RenderSystem::default_font_file()
{
    return "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
}

RenderSystem::RenderSystem(Renderer* renderer, const std::filesystem::path& font_file)
    : m_renderer(renderer)
    , m_font_file(font_file)
    , m_meshes(std::make_unique<Meshes>())
{
    if (!m_renderer) {
        // Headless: stand-in ids so built frames still name their meshes.
        for (std::size_t i = 0; i < m_meshes->ids.size(); ++i)
            m_meshes->ids[i] = MeshId { static_cast<std::uint32_t>(i + 1) };
        return;
    }
    m_meshes->ids = upload_primitives(*m_renderer);
    if (const Font* f = font())
        m_renderer->add_font(*f);
}

RenderSystem::~RenderSystem() = default;

const Font* RenderSystem::font() const
{
    if (!m_font_tried) {
        m_font_tried = true; // baking the atlas is the costly part of start-up: once, when needed
        if (auto f = Font::load(m_font_file); f)
            m_font.emplace(std::move(*f));
        else
            logger()->error("{}", f.error().message);
    }
    return m_font ? &*m_font : nullptr;
}

void RenderSystem::add_ui_pass(UiPass pass)
{
    if (pass)
        m_ui_passes.push_back(std::move(pass));
}

Frame RenderSystem::build_frame(World& world) const
{
    Frame frame;
    bool lit = false, environment = false;
    world.for_each_object([&](Object& o) {
        if (!o.active_in_hierarchy())
            return;
        for (const auto& c : o.components()) {
            if (c->is_destroyed() || !c->enabled())
                continue;
            Component* comp = c.get();
            if (auto* m = dynamic_cast<MeshRenderer*>(comp)) {
                frame.items.push_back(m->draw_item(m_meshes->ids[static_cast<std::size_t>(m->primitive)]));
            } else if (auto* cam = dynamic_cast<Camera*>(comp)) {
                frame.cameras.push_back(cam->view());
            } else if (auto* p = dynamic_cast<ParticleSystem*>(comp)) {
                p->append_billboards(frame.billboards);
            } else if (auto* l = dynamic_cast<Light*>(comp); l && !lit) {
                l->apply(frame.lighting);
                lit = true;
            } else if (auto* e = dynamic_cast<Environment*>(comp); e && !environment) {
                e->apply(frame.lighting);
                environment = true;
            }
        }
    });
    std::stable_sort(frame.cameras.begin(), frame.cameras.end(),
        [](const CameraView& a, const CameraView& b) { return a.depth < b.depth; });
    for (const auto& pass : m_ui_passes)
        pass(frame, m_drawable);
    return frame;
}

void RenderSystem::animate(World& world, float dt)
{
    world.for_each_object([dt](Object& o) {
        if (!o.active_in_hierarchy())
            return;
        for (const auto& c : o.components())
            if (auto* p = dynamic_cast<ParticleSystem*>(c.get()); p && !c->is_destroyed() && c->enabled())
                p->simulate(dt);
    });
}

void RenderSystem::render(World& world)
{
    if (!m_renderer)
        return;
    m_last = build_frame(world);
    m_renderer->render(m_last, m_drawable);
}

} // namespace engine::render
