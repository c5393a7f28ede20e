// src/platform/model/model.h
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/json/result.h"

namespace engine::model {

// Everything below is in the scene's axes (left-handed: x right, y up, z
// forward). A file's right-handed glTF axes are mirrored in x on loading, so
// a vehicle's front stays at +z and the driver's left lands at -x; triangle
// order is reversed with the mirror so front faces keep their winding.

// One drawn mesh: a node's primitives merged into one array set (each
// material's colour, emission and paint flag go into the vertices).
struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    // Linear rgb = base colour x the file's vertex colour (baked occlusion);
    // a = emission strength 0..1.
    std::vector<Vec4> colors;
    // 1: the rgb is tinted by the placing object's colour; 0: kept as it is.
    std::vector<float> paint;
    std::vector<std::uint32_t> indices; // three per triangle
    Vec3 min { 0.0f }, max { 0.0f }; // bounds of the positions
};

// What a node adds besides its transform: nothing, a drawn mesh, or a
// collision shape ("COL_..." a box around its mesh, "COLH_..." the convex
// hull of its mesh's points). Collision shapes are never drawn.
enum class NodeRole : std::uint8_t { Empty, Mesh, BoxCollider, HullCollider };

struct Node {
    std::string name;
    std::string path; // names from the model's root down, joined by '/'
    int parent = -1; // index into ModelData::nodes; parents come first
    Vec3 translation { 0.0f };
    Quat rotation { 1, 0, 0, 0 };
    Vec3 scale { 1.0f };
    int mesh = -1; // index into ModelData::meshes
    NodeRole role = NodeRole::Empty;
};

// Keyframes of one node's translation or rotation, sampled linearly (or held,
// for step keys).
struct Channel {
    enum class Target : std::uint8_t { Translation, Rotation };
    int node = 0;
    Target target = Target::Rotation;
    bool step = false;
    std::vector<float> times; // seconds, ascending
    std::vector<Vec4> values; // xyz, or a quaternion as x, y, z, w
    // The value at time t (clamped to the keys).
    Vec3 translation_at(float t) const;
    Quat rotation_at(float t) const;
};

struct Animation {
    std::string name;
    float duration = 0.0f; // seconds: the last key of any channel
    std::vector<Channel> channels;
};

struct ModelData {
    std::string file; // as named by content, "models/bus_city.glb"
    std::vector<Node> nodes; // depth first from the scene's roots
    std::vector<MeshData> meshes;
    std::vector<Animation> animations;
    Vec3 min { 0.0f }, max { 0.0f }; // bounds of every drawn mesh in the model's frame
    bool placeholder = false; // stands in for a file that did not load

    // The node at a path of names ("LightBar/LampRed"), or nullptr.
    const Node* find(std::string_view path) const;
    const Animation* animation(std::string_view name) const;
};

// Reads a binary glTF (.glb) from memory; `file` names it in every error.
Result<ModelData> parse_glb(std::span<const std::uint8_t> bytes, std::string_view file);
// Reads a .glb file; `file` names it in every error.
Result<ModelData> load_glb(const std::filesystem::path& path, std::string_view file);
// A magenta box of `size` metres standing on the origin, one mesh node
// "Placeholder": shown where a model did not load.
ModelData placeholder(std::string file, Vec3 size = Vec3(1.0f));

} // namespace engine::model
