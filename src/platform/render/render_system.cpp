/*
 * Turns the world's active components into a Frame and hands it to the Renderer. build_frame
 * collects items, cameras, lighting and particles in one walk over the objects, drops cameras that
 * would be painted over, adds snowfall and finally lets the UI passes append. Meshes are named by
 * id: the primitives get theirs in the constructor, model parts on first sight through part_mesh.
 * animate moves time on and render draws, so a frame shows the state left by the animate calls
 * before it.
 */
#include "platform/render/render_system.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>

#include <glm/matrix.hpp>

#include "platform/core/log.h"
#include "platform/model/components.h"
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

// A model part narrower than this many pixels of radius on the first
// camera's screen is not drawn (a wheel nut, a lamp, a far person).
constexpr float k_part_vanish_px = 1.5f;

struct RenderSystem::Meshes {
    std::array<MeshId, 6> ids {};
    // Each model mesh uploaded once, on first sight; the models stay held so
    // their addresses stay unique keys.
    std::map<std::pair<const model::ModelData*, int>, MeshId> parts;
    std::vector<std::shared_ptr<const model::ModelData>> held;
    std::uint32_t next_headless = 100; // headless stand-in ids for model meshes
};

MeshId RenderSystem::part_mesh(const model::ModelPart& part) const
{
    const model::MeshData* mesh = part.mesh();
    // The empty id has value 0, which build_frame takes as a sign to leave the part out.
    if (!mesh)
        return {};
    // One model can hold several meshes, so the key is the model's address together with the mesh
    // index.
    const auto key = std::make_pair(part.data(), part.mesh_index());
    if (auto it = m_meshes->parts.find(key); it != m_meshes->parts.end())
        return it->second;
    MeshId id;
    if (m_renderer) {
        // The uvs stay empty; upload() fills zeros in for them.
        MeshData data;
        data.positions = mesh->positions;
        data.normals = mesh->normals;
        data.colors = mesh->colors;
        data.paint = mesh->paint;
        data.indices = mesh->indices;
        id = m_renderer->upload(data);
        // An upload that was refused gives id 0 and has no level to set. It is still cached below,
        // so the same mesh is not tried again every frame. The empty coarse mesh means that
        // nothing is drawn under the given size.
        if (id.value)
            m_renderer->set_lod(id, MeshId {}, k_part_vanish_px);
    } else {
        id = MeshId { m_meshes->next_headless++ };
    }
    m_meshes->parts.emplace(key, id);
    // Without this reference a model could be freed and another allocated at the same address,
    // which would then find the wrong mesh under its key.
    m_meshes->held.push_back(part.shared_data());
    return id;
}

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
    // The primitives go first and the font after them. The first font added to a renderer gets
    // index 0, the number under which UI text asks for it.
    m_meshes->ids = upload_primitives(*m_renderer);
    if (const Font* f = font())
        m_renderer->add_font(*f);
}

RenderSystem::~RenderSystem() = default;

const Font* RenderSystem::font() const
{
    // The flag is set before loading, so a file that cannot be read is tried and logged once.
    // After a success m_font is not replaced, and the returned pointer stays good for the life of
    // this system.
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
    int snowfall = 0;
    float flake = 0.0f;
    world.for_each_object([&](Object& o) {
        if (!o.active_in_hierarchy())
            return;
        for (const auto& c : o.components()) {
            if (c->is_destroyed() || !c->enabled())
                continue;
            Component* comp = c.get();
            if (auto* m = dynamic_cast<MeshRenderer*>(comp)) {
                // The primitive's enum value is used as the index, so the enum has to keep the
                // order in which upload_primitives returns its ids.
                frame.items.push_back(m->draw_item(m_meshes->ids[static_cast<std::size_t>(m->primitive)]));
            } else if (auto* part = dynamic_cast<model::ModelPart*>(comp)) {
                DrawItem d;
                d.mesh = part_mesh(*part);
                d.model = to_render_space(o.transform().world_matrix());
                if (const model::Model* owner = part->owner()) {
                    d.material.color = owner->color.vec();
                    d.cast_shadows = owner->castShadows;
                }
                // Parts without a mesh, or whose upload was refused, add no item.
                if (d.mesh.value)
                    frame.items.push_back(d);
            } else if (auto* cam = dynamic_cast<Camera*>(comp)) {
                frame.cameras.push_back(cam->view());
            } else if (auto* p = dynamic_cast<ParticleSystem*>(comp)) {
                p->append_billboards(frame.billboards);
            } else if (auto* b = dynamic_cast<BlobShadow*>(comp)) {
                frame.blobs.push_back(b->blob());
            } else if (auto* l = dynamic_cast<Light*>(comp); l && !lit) {
                // The first enabled Light met in the walk sets the lighting and later ones are
                // ignored; the same goes for Environment.
                l->apply(frame.lighting);
                lit = true;
            } else if (auto* e = dynamic_cast<Environment*>(comp); e && !environment) {
                e->apply(frame.lighting);
                environment = true;
                snowfall = e->snowfall;
                flake = e->snowflakeSize;
            }
        }
    });
    // Cameras of equal depth keep the order in which the walk found them, because the sort is
    // stable.
    std::stable_sort(frame.cameras.begin(), frame.cameras.end(),
        [](const CameraView& a, const CameraView& b) { return a.depth < b.depth; });
    // A camera that clears the whole screen hides every camera drawn before
    // it (a switched-on second view over the gameplay camera): those are not drawn.
    const auto cover = std::find_if(frame.cameras.rbegin(), frame.cameras.rend(),
        [](const CameraView& c) { return c.clear && c.viewport == glm::vec4(0, 0, 1, 1); });
    // The search runs from the back, and base() points one past the camera found, so prev() is
    // that camera and it stays. If the second of three cameras covers the screen, only the first
    // is erased.
    if (cover != frame.cameras.rend())
        frame.cameras.erase(frame.cameras.begin(), std::prev(cover.base()));
    // This comes after the erasure, so the snow is placed around a camera that is really drawn.
    // The inverse view holds the eye in column 3 and the backward axis in column 2, hence the
    // minus.
    if (snowfall > 0 && !frame.cameras.empty()) {
        const glm::mat4 to_world = glm::inverse(frame.cameras.front().view);
        append_snowfall(frame.billboards, snowfall, flake, glm::vec3(to_world[3]),
            -glm::normalize(glm::vec3(to_world[2])), static_cast<float>(m_time));
    }
    // The passes run last and in the order added, so they see the finished 3D part and later
    // passes append after earlier ones.
    for (const auto& pass : m_ui_passes)
        pass(frame, m_drawable);
    return frame;
}

void RenderSystem::animate(World& world, float dt)
{
    // A negative step leaves the snowfall's clock where it is.
    m_time += std::max(dt, 0.0f);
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
