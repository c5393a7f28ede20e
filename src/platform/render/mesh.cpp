/*
 * Builds the unit primitives vertex by vertex. Flat shapes are put together with add_quad, round
 * ones with add_lathe, which sweeps a profile around Y, and the cylinder closes its ends with
 * add_disc. The helpers append to the mesh they are given and number their indices from the vertex
 * count found on entry, so several can fill one mesh in turn. Colours and paint are left empty.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace engine::render {
namespace {

std::uint32_t vertex_count(const MeshData& m)
{
    return static_cast<std::uint32_t>(m.positions.size());
}

void add_vertex(MeshData& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv)
{
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
}

// A quad of four vertices given counter-clockwise seen from the front.
void add_quad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n)
{
    // Read before the vertices go in, so that the indices name this quad's own four: the second
    // face of a box gets base 4 and the triangles 4 5 6 and 4 6 7.
    const std::uint32_t base = vertex_count(m);
    add_vertex(m, a, n, { 0, 0 });
    add_vertex(m, b, n, { 1, 0 });
    add_vertex(m, c, n, { 1, 1 });
    add_vertex(m, d, n, { 0, 1 });
    m.indices.insert(m.indices.end(), { base, base + 1, base + 2, base, base + 2, base + 3 });
}

// A grid of (rows + 1) x (columns + 1) vertices wrapped around Y: row r at
// height y(r) and radius radius(r), with the seam column duplicated for uvs.
template <class RowFn> void add_lathe(MeshData& m, int rows, int columns, RowFn row)
{
    const std::uint32_t base = vertex_count(m);
    const auto cols = static_cast<std::uint32_t>(columns);
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            // The last column repeats the position of column 0 with u = 1 instead of 0. With one
            // shared vertex the last strip would run the texture backwards from nearly 1 to 0.
            const float u = static_cast<float>(c) / static_cast<float>(columns);
            const float a = u * glm::two_pi<float>();
            glm::vec3 p;
            glm::vec3 n;
            // Sine goes to x and cosine to z, so column 0 faces +Z and a quarter turn faces +X.
            // The callback must set both p and n.
            row(r, glm::vec2(std::sin(a), std::cos(a)), p, n);
            add_vertex(m, p, n, { u, static_cast<float>(r) / static_cast<float>(rows) });
        }
    }
    for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(rows); ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            // A row holds cols + 1 vertices. With 8 columns and base 0, the cell at row 1, column
            // 2 has i0 = 1 * 9 + 2 = 11 and, one row up, i1 = 20.
            const std::uint32_t i0 = base + r * (cols + 1) + c;
            const std::uint32_t i1 = i0 + cols + 1;
            // Row r is below row r + 1; column c + 1 lies counter-clockwise
            // seen from above, so this order faces outwards.
            m.indices.insert(m.indices.end(), { i0, i0 + 1, i1 + 1, i0, i1 + 1, i1 });
        }
    }
}

void add_disc(MeshData& m, int segments, float y, bool up)
{
    // The disc has vertices of its own even where it meets a cylinder's side, because its normals
    // point along Y and the edge has to stay sharp.
    const std::uint32_t centre = vertex_count(m);
    const glm::vec3 n { 0, up ? 1.0f : -1.0f, 0 };
    add_vertex(m, { 0, y, 0 }, n, { 0.5f, 0.5f });
    for (int c = 0; c < segments; ++c) {
        const float a = static_cast<float>(c) / static_cast<float>(segments) * glm::two_pi<float>();
        const glm::vec2 d(std::sin(a), std::cos(a));
        add_vertex(m, { 0.5f * d.x, y, 0.5f * d.y }, n, { 0.5f + 0.5f * d.x, 0.5f - 0.5f * d.y });
    }
    const auto segs = static_cast<std::uint32_t>(segments);
    for (std::uint32_t c = 0; c < segs; ++c) {
        const std::uint32_t a = centre + 1 + c;
        // The modulo closes the fan: with 8 segments, c = 7 joins rim vertices 7 and 0. No seam
        // copy is needed, as the uvs follow the position and not the angle.
        const std::uint32_t b = centre + 1 + (c + 1) % segs;
        // Seen from below the rim runs the other way round, so the downward disc swaps a and b to
        // keep its front face outside.
        if (up)
            m.indices.insert(m.indices.end(), { centre, a, b });
        else
            m.indices.insert(m.indices.end(), { centre, b, a });
    }
}

} // namespace

MeshData make_box()
{
    MeshData m;
    const float h = 0.5f;
    add_quad(m, { -h, -h, h }, { h, -h, h }, { h, h, h }, { -h, h, h }, { 0, 0, 1 });
    add_quad(m, { h, -h, -h }, { -h, -h, -h }, { -h, h, -h }, { h, h, -h }, { 0, 0, -1 });
    add_quad(m, { h, -h, h }, { h, -h, -h }, { h, h, -h }, { h, h, h }, { 1, 0, 0 });
    add_quad(m, { -h, -h, -h }, { -h, -h, h }, { -h, h, h }, { -h, h, -h }, { -1, 0, 0 });
    add_quad(m, { -h, h, h }, { h, h, h }, { h, h, -h }, { -h, h, -h }, { 0, 1, 0 });
    add_quad(m, { -h, -h, -h }, { h, -h, -h }, { h, -h, h }, { -h, -h, h }, { 0, -1, 0 });
    return m;
}

MeshData make_cylinder(int segments)
{
    segments = std::max(segments, 3);
    MeshData m;
    add_lathe(m, 1, segments, [](int r, glm::vec2 d, glm::vec3& p, glm::vec3& n) {
        p = { 0.5f * d.x, r == 0 ? -0.5f : 0.5f, 0.5f * d.y };
        n = { d.x, 0, d.y };
    });
    add_disc(m, segments, 0.5f, true);
    add_disc(m, segments, -0.5f, false);
    return m;
}

MeshData make_sphere(int rings, int segments)
{
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    MeshData m;
    // Each pole is a whole ring of vertices at practically one point, so one of the two triangles
    // in each cell there has no area. The normal doubles as the direction from the centre, hence p
    // = 0.5 * n.
    add_lathe(m, rings, segments, [rings](int r, glm::vec2 d, glm::vec3& p, glm::vec3& n) {
        // Row 0 at the south pole, row `rings` at the north pole.
        const float lat = (static_cast<float>(r) / static_cast<float>(rings) - 0.5f) * glm::pi<float>();
        n = { std::cos(lat) * d.x, std::sin(lat), std::cos(lat) * d.y };
        p = 0.5f * n;
    });
    return m;
}

MeshData make_plane()
{
    MeshData m;
    add_quad(m, { -0.5f, 0, 0.5f }, { 0.5f, 0, 0.5f }, { 0.5f, 0, -0.5f }, { -0.5f, 0, -0.5f }, { 0, 1, 0 });
    return m;
}

MeshData make_capsule(int segments, int cap_rings)
{
    segments = std::max(segments, 3);
    cap_rings = std::max(cap_rings, 1);
    const float radius = 0.25f;
    const float half_body = 0.5f - radius;
    const int rows = 2 * cap_rings + 1; // south cap, the body, north cap
    MeshData m;
    add_lathe(m, rows, segments, [=](int r, glm::vec2 d, glm::vec3& p, glm::vec3& n) {
        // Rows 0..cap_rings sweep the south cap up to the equator; the body
        // row joins it to the north cap's equator at cap_rings + 1.
        const bool north = r > cap_rings;
        // The equator occurs twice, once per cap, and k skips the second copy. With cap_rings 4,
        // rows 4 and 5 both give k = 4 and latitude 0, at y -0.25 and +0.25; row 9 gives k = 8,
        // the north pole at y 0.5.
        const int k = north ? r - 1 : r;
        const float lat
            = (static_cast<float>(k) / static_cast<float>(cap_rings) - 1.0f) * glm::half_pi<float>();
        n = { std::cos(lat) * d.x, std::sin(lat), std::cos(lat) * d.y };
        p = radius * n + glm::vec3(0, north ? half_body : -half_body, 0);
    });
    return m;
}

MeshData make_quad()
{
    MeshData m;
    add_quad(m, { -0.5f, -0.5f, 0 }, { 0.5f, -0.5f, 0 }, { 0.5f, 0.5f, 0 }, { -0.5f, 0.5f, 0 }, { 0, 0, 1 });
    return m;
}

} // namespace engine::render
