/*
 * Uploads the generated primitives and links coarser versions of the round ones to them, so that
 * the renderer can swap them by size on screen.
 */
#include "platform/render/primitives.h"

#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace engine::render {

namespace {

// Screen radius in pixels below which the next coarser level is drawn.
constexpr float k_medium_below_px = 48.0f;
constexpr float k_low_below_px = 16.0f;

// Links full to medium to low and returns the first id, from which the renderer follows the chain.
// At a radius of 30 pixels a mesh is below 48 but not below 16, so medium is drawn.
MeshId with_lods(Renderer& r, const MeshData& full, const MeshData& medium, const MeshData& low)
{
    const MeshId id = r.upload(full);
    const MeshId mid = r.upload(medium);
    r.set_lod(id, mid, k_medium_below_px);
    r.set_lod(mid, r.upload(low), k_low_below_px);
    return id;
}

} // namespace

std::array<MeshId, 6> upload_primitives(Renderer& r)
{
    const MeshId box = r.upload(make_box());
    const MeshId cylinder = with_lods(r, make_cylinder(), make_cylinder(12), make_cylinder(8));
    const MeshId sphere = with_lods(r, make_sphere(), make_sphere(6, 10), make_sphere(4, 6));
    const MeshId plane = r.upload(make_plane());
    const MeshId capsule = with_lods(r, make_capsule(), make_capsule(10, 2), make_capsule(6, 1));
    const MeshId quad = r.upload(make_quad());
    return { box, cylinder, sphere, plane, capsule, quad };
}

} // namespace engine::render
