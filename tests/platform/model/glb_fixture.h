// tests/platform/model/glb_fixture.h
// Small binary glTF files built in the test, in glTF's own axes
// (right-handed, y up, a vehicle's front at +z, the driver's left at +x).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/model/gltf.h"

namespace model_test {

// Builds a glTF document in memory and turns it into the bytes of a binary file. Geometry and key
// frames all end up in one shared buffer: the callers hand arrays to the accessor helpers, which
// store them through `view`. Each helper but `animation` returns the index of what it added, and
// later calls take those indices, so materials come before boxes, boxes before nodes, and parents
// before children or animations. The document stays public, so a test can damage it before calling
// `bytes`.
struct Glb {
    tinygltf::Model m;

    Glb()
    {
        m.asset.version = "2.0";
        // Buffer 0 and scene 0 must exist before anything is added, as `view` and `node` index
        // them without a check.
        m.buffers.emplace_back();
        m.scenes.emplace_back();
        m.defaultScene = 0;
    }

    int view(const void* data, std::size_t bytes)
    {
        auto& buf = m.buffers[0].data;
        // Pads so that each view starts on a multiple of 4, which float data needs: after three
        // 16-bit indices (6 bytes) the next view starts at 8. The offset is read after the padding
        // and before the insert.
        while (buf.size() % 4)
            buf.push_back(0);
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = buf.size();
        v.byteLength = bytes;
        const auto* p = static_cast<const std::uint8_t*>(data);
        buf.insert(buf.end(), p, p + bytes);
        m.bufferViews.push_back(v);
        return static_cast<int>(m.bufferViews.size()) - 1;
    }

    int floats(const std::vector<float>& data, int type, int components)
    {
        tinygltf::Accessor a;
        a.bufferView = view(data.data(), data.size() * sizeof(float));
        a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        a.type = type;
        // `components` must agree with `type`, since the count comes from it: the 72 position
        // floats of a box at 3 each give 24 vertices.
        a.count = data.size() / static_cast<std::size_t>(components);
        m.accessors.push_back(a);
        return static_cast<int>(m.accessors.size()) - 1;
    }

    int indices(const std::vector<std::uint16_t>& data)
    {
        tinygltf::Accessor a;
        a.bufferView = view(data.data(), data.size() * sizeof(std::uint16_t));
        a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
        a.type = TINYGLTF_TYPE_SCALAR;
        a.count = data.size();
        m.accessors.push_back(a);
        return static_cast<int>(m.accessors.size()) - 1;
    }

    int material(const std::string& name, std::array<double, 4> base, std::array<double, 3> emissive = {})
    {
        tinygltf::Material mat;
        mat.name = name;
        mat.pbrMetallicRoughness.baseColorFactor = { base[0], base[1], base[2], base[3] };
        mat.emissiveFactor = { emissive[0], emissive[1], emissive[2] };
        m.materials.push_back(mat);
        return static_cast<int>(m.materials.size()) - 1;
    }

    // A box around `centre` with half extents `half`, counter-clockwise
    // faces seen from outside; `shade` fills COLOR_0 when >= 0.
    int box(std::array<float, 3> centre, std::array<float, 3> half, int material = -1, float shade = -1.0f)
    {
        std::vector<float> pos, nrm, col;
        std::vector<std::uint16_t> idx;
        const std::array<std::array<float, 3>, 6> normals
            = { { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } } };
        for (const auto& n : normals) {
            // u, v across the face with u x v = n.
            std::array<float, 3> u
                = std::abs(n[1]) > 0.5f ? std::array<float, 3> { 1, 0, 0 } : std::array<float, 3> { 0, 1, 0 };
            // v = n x u, which makes u x v = n for unit vectors at right angles. For n = +x, u is
            // +y and v is +z.
            const std::array<float, 3> v
                = { n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0] };
            // Each face has four vertices of its own, so normals stay flat and a box has 24
            // vertices, not 8.
            const auto base = static_cast<std::uint16_t>(pos.size() / 3);
            for (const auto& c : { std::array<float, 2> { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } }) {
                for (int k = 0; k < 3; ++k) {
                    const auto i = static_cast<std::size_t>(k);
                    // On each axis just one of n, u and v is non-zero, so the bracket is 1 or -1
                    // and the point lands on a corner.
                    pos.push_back(centre[i] + (n[i] + c[0] * u[i] + c[1] * v[i]) * half[i]);
                    nrm.push_back(n[i]);
                }
                if (shade >= 0.0f)
                    col.insert(col.end(), { shade, shade, shade, 1.0f });
            }
            // Two triangles share the diagonal 0-2; the second face, with base 4, gets 4, 5, 6 and
            // 4, 6, 7.
            for (int k : { 0, 1, 2, 0, 2, 3 })
                idx.push_back(static_cast<std::uint16_t>(base + k));
        }
        tinygltf::Primitive p;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        p.material = material;
        // The order of these calls fixes the accessor numbers: without `shade` the indices are the
        // box's third accessor, which the bad-index test relies on.
        p.attributes["POSITION"] = floats(pos, TINYGLTF_TYPE_VEC3, 3);
        p.attributes["NORMAL"] = floats(nrm, TINYGLTF_TYPE_VEC3, 3);
        if (shade >= 0.0f)
            p.attributes["COLOR_0"] = floats(col, TINYGLTF_TYPE_VEC4, 4);
        p.indices = indices(idx);
        tinygltf::Mesh mesh;
        mesh.primitives.push_back(p);
        m.meshes.push_back(mesh);
        return static_cast<int>(m.meshes.size()) - 1;
    }

    int node(const std::string& name, int mesh, std::array<double, 3> t = {}, int parent = -1,
        std::vector<double> rotation = {})
    {
        tinygltf::Node n;
        n.name = name;
        n.mesh = mesh;
        n.translation = { t[0], t[1], t[2] };
        // A quaternion as x, y, z, w; left empty, the node has no rotation.
        n.rotation = std::move(rotation);
        m.nodes.push_back(n);
        const int i = static_cast<int>(m.nodes.size()) - 1;
        // A node is listed either in the scene or under one parent, never both, so the result is a
        // tree.
        if (parent < 0)
            m.scenes[0].nodes.push_back(i);
        else
            m.nodes[static_cast<std::size_t>(parent)].children.push_back(i);
        return i;
    }

    void animation(const std::string& name, int node, const std::string& path,
        const std::vector<float>& times, const std::vector<float>& values)
    {
        tinygltf::Animation a;
        a.name = name;
        tinygltf::AnimationSampler s;
        s.input = floats(times, TINYGLTF_TYPE_SCALAR, 1);
        // Values lie flat, one key after another: eight numbers for a rotation make two keys, to
        // match two times.
        const int comps = path == "rotation" ? 4 : 3;
        s.output = floats(values, comps == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, comps);
        a.samplers.push_back(s);
        tinygltf::AnimationChannel c;
        c.sampler = 0;
        c.target_node = node;
        c.target_path = path;
        a.channels.push_back(c);
        m.animations.push_back(a);
    }

    std::string bytes() const
    {
        std::stringstream s;
        tinygltf::TinyGLTF w;
        // The last two arguments ask for compact JSON and the binary container.
        w.WriteGltfSceneToStream(&m, s, false, true);
        return s.str();
    }

    void write(const std::filesystem::path& file) const
    {
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps newline bytes as they are, and the temporary stream closes the file
        // before this returns.
        std::ofstream(file, std::ios::binary) << bytes();
    }
};

// A vehicle: a body, four wheels at the axles, a chassis box and a roof hull.
inline Glb vehicle()
{
    Glb g;
    const int paint = g.material("paint", { 1, 1, 1, 1 });
    const int tyre = g.material("tyre", { 0.1, 0.1, 0.1, 1 });
    // Added first, so the body is node 0, mesh 0 and accessors 0 to 2, the numbers the broken-file
    // cases change.
    g.node("Body", g.box({ 0, 1, 0 }, { 0.9f, 0.5f, 2 }, paint));
    // One mesh serves all four wheels. It is centred on the origin so that a node's rotation turns
    // it about its axle.
    const int wheel = g.box({ 0, 0, 0 }, { 0.1f, 0.3f, 0.3f }, tyre);
    g.node("WheelFL", wheel, { 0.8, 0.3, 1.3 });
    g.node("WheelFR", wheel, { -0.8, 0.3, 1.3 });
    g.node("WheelRL", wheel, { 0.8, 0.3, -1.3 });
    g.node("WheelRR", wheel, { -0.8, 0.3, -1.3 });
    // No material: the `COL_` and `COLH_` prefixes make these collision shapes, a box of 1.8 x 1 x
    // 4 and a convex hull, which are not drawn.
    g.node("COL_chassis", g.box({ 0, 1, 0 }, { 0.9f, 0.5f, 2 }));
    g.node("COLH_roof", g.box({ 0, 1.7f, 0 }, { 0.7f, 0.2f, 1 }));
    return g;
}

} // namespace model_test
