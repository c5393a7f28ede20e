// src/platform/render/mesh.h
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine::render {

// Triangle geometry on the CPU: counter-clockwise front faces, one normal and
// one uv per position, indices into those arrays three per triangle.
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    // Per position: linear rgb multiplied into the surface colour, a = how
    // much it glows (0..1); empty = white, no glow.
    std::vector<glm::vec4> colors;
    // Per position: 1 takes the draw item's colour as a tint, 0 keeps the
    // vertex colour alone; empty = all 1 (primitives: the item's colour).
    std::vector<float> paint;
    std::vector<std::uint32_t> indices;
};

// Primitives, each centred on the origin and fitting the unit cube; scale
// them with the model matrix. Y is up.

// 1 x 1 x 1 box with flat faces; uvs span 0..1 on every face.
MeshData make_box();
// Cylinder of diameter 1 and height 1 along Y with flat caps; segments >= 3.
MeshData make_cylinder(int segments = 20);
// Sphere of diameter 1; rings >= 2 (latitude bands), segments >= 3.
MeshData make_sphere(int rings = 10, int segments = 16);
// 1 x 1 plane in XZ facing +Y; u runs along +X, v along -Z (a road runs along Z).
MeshData make_plane();
// Capsule of height 1 along Y and diameter 0.5; rings per cap >= 1, segments >= 3.
MeshData make_capsule(int segments = 16, int cap_rings = 4);
// 1 x 1 quad in XY facing +Z; uv (0,0) at the bottom left.
MeshData make_quad();

} // namespace engine::render
