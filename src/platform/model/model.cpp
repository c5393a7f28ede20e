/*
 * Turns the bytes of a binary glTF into a ModelData in the scene's axes, or into an Error that
 * names the file. parse_glb lets tinygltf decode the container, walks the node tree, converts a
 * mesh when a node first names it, then reads the animations and last measures the drawn bounds.
 * The order matters: animation channels are resolved through the node map that the walk fills.
 * Accessor data is reached through Reader, which checks ranges before it hands out a pointer.
 * Positions, normals, translations and rotations are mirrored once on entry, so sampling and
 * bounds need no further conversion.
 */
#include "platform/model/model.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "platform/json/json.h"
#include "platform/model/gltf.h"

namespace engine::model {
namespace {

// glTF's right-handed axes to the scene's left-handed ones: mirror x.
Vec3 mirror(Vec3 v)
{
    return { -v.x, v.y, v.z };
}
// Mirroring x keeps a turn about x and reverses turns about y and z. A quarter turn about y, w
// 0.707 and y 0.707, takes z to +x in the file; with y at -0.707 it takes z to -x, which is the
// same motion seen in the mirror.
Quat mirror(Quat q)
{
    return Quat(q.w, q.x, -q.y, -q.z);
}

// Reads accessors with every offset and count checked against the buffers,
// so a damaged file is an error rather than a read out of bounds.
class Reader {
public:
    // Keeps a reference and a view, not copies, so the model and the file name must outlive the
    // reader.
    Reader(const tinygltf::Model& m, std::string_view file)
        : m_model(m)
        , m_file(file)
    {
    }

    // count x components floats (normalized integers scaled to 0..1).
    Result<std::vector<float>> floats(int accessor, int components) const
    {
        // locate has proved the index and the byte range, so the lookups and pointer steps below
        // need no checks of their own.
        auto where = locate(accessor, components);
        if (!where)
            return fail(where.error());
        const tinygltf::Accessor& a = m_model.accessors[static_cast<std::size_t>(accessor)];
        std::vector<float> out(a.count * static_cast<std::size_t>(components));
        for (std::size_t i = 0; i < a.count; ++i) {
            // The stride may exceed the element size when attributes are interleaved, so elements
            // are stepped by stride and components by their own size.
            const std::uint8_t* at = where->data + i * where->stride;
            for (int c = 0; c < components; ++c) {
                float v = 0.0f;
                switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    // Copied rather than read through a float pointer, because the bytes in the
                    // buffer need not be aligned for a float.
                    std::memcpy(&v, at + 4 * c, 4);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    // The full byte range maps onto 0..1: 255 gives 1.0 and 51 gives 0.2.
                    v = static_cast<float>(at[c]) / 255.0f;
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    std::uint16_t s = 0;
                    std::memcpy(&s, at + 2 * c, 2);
                    v = static_cast<float>(s) / 65535.0f;
                    break;
                }
                default:
                    return fail("{}: accessor {} holds components of type {}, not floats", m_file, accessor,
                        a.componentType);
                }
                out[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] = v;
            }
        }
        return out;
    }

    Result<std::vector<std::uint32_t>> indices(int accessor) const
    {
        auto where = locate(accessor, 1);
        if (!where)
            return fail(where.error());
        const tinygltf::Accessor& a = m_model.accessors[static_cast<std::size_t>(accessor)];
        std::vector<std::uint32_t> out(a.count);
        for (std::size_t i = 0; i < a.count; ++i) {
            // Indices of 8, 16 or 32 bits are all widened to 32 bits, so the callers handle one
            // type. Whether an index fits the vertex count is checked in convert_mesh, which knows
            // that count.
            const std::uint8_t* at = where->data + i * where->stride;
            switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                out[i] = at[0];
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t s = 0;
                std::memcpy(&s, at, 2);
                out[i] = s;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                std::memcpy(&out[i], at, 4);
                break;
            default:
                return fail("{}: index accessor {} is not of unsigned integers", m_file, accessor);
            }
        }
        return out;
    }

    std::size_t count(int accessor) const
    {
        return m_model.accessors[static_cast<std::size_t>(accessor)].count;
    }
    bool valid(int accessor) const
    {
        return accessor >= 0 && static_cast<std::size_t>(accessor) < m_model.accessors.size();
    }

private:
    struct Span {
        const std::uint8_t* data;
        std::size_t stride;
    };

    // Resolves accessor, buffer view and buffer to a start pointer and a stride. The pointer
    // borrows from the model's buffer. Each index is checked before it is used, so the order of
    // these tests must stay.
    Result<Span> locate(int accessor, int components) const
    {
        if (!valid(accessor))
            return fail("{}: accessor {} does not exist", m_file, accessor);
        const tinygltf::Accessor& a = m_model.accessors[static_cast<std::size_t>(accessor)];
        if (a.sparse.isSparse)
            return fail("{}: accessor {} is sparse, which models do not use", m_file, accessor);
        // The component count has to match exactly: the callers compute their output size and
        // their steps from the number they asked for.
        if (tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type)) != components)
            return fail("{}: accessor {} has {} components, {} expected", m_file, accessor,
                tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type)), components);
        // tinygltf gives a negative size for a component type it does not know; the test on size
        // below turns that into an error before it is cast to unsigned.
        const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
        if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= m_model.bufferViews.size()
            || size <= 0)
            return fail("{}: accessor {} has no data", m_file, accessor);
        const tinygltf::BufferView& v = m_model.bufferViews[static_cast<std::size_t>(a.bufferView)];
        if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= m_model.buffers.size())
            return fail("{}: buffer view {} names no buffer", m_file, a.bufferView);
        const auto& buffer = m_model.buffers[static_cast<std::size_t>(v.buffer)].data;
        const std::size_t element = static_cast<std::size_t>(size) * static_cast<std::size_t>(components);
        // A byteStride of 0 means the elements are tightly packed, so the stride is then the
        // element size.
        const std::size_t stride = v.byteStride ? v.byteStride : element;
        const std::size_t start = v.byteOffset + a.byteOffset;
        // The last element needs only its own bytes, not a whole stride. Three positions of 12
        // bytes at stride 24 need 2 * 24 + 12 = 60 bytes, not 72. A count of 0 is split off
        // because count - 1 would wrap.
        const std::size_t need = a.count == 0 ? 0 : (a.count - 1) * stride + element;
        // The range tests subtract instead of adding, and each subtraction follows the test that
        // proves it cannot go below zero. Reordering them would let an unsigned difference wrap
        // and pass.
        if (stride < element || v.byteOffset > buffer.size() || v.byteLength > buffer.size() - v.byteOffset
            || a.byteOffset > v.byteLength || need > v.byteLength - a.byteOffset)
            return fail("{}: accessor {} reaches past the end of its buffer", m_file, accessor);
        return Span { buffer.data() + start, stride };
    }

    const tinygltf::Model& m_model;
    std::string_view m_file;
};

struct Surface {
    Vec4 color { 1, 1, 1, 0 }; // rgb base colour, a emission
    float paint = 0.0f;
};

// Reduces a material to the values that go into each vertex. A missing or out-of-range material
// gives the defaults: white, no emission, no paint.
Surface surface(const tinygltf::Model& m, int material)
{
    Surface s;
    if (material < 0 || static_cast<std::size_t>(material) >= m.materials.size())
        return s;
    const tinygltf::Material& mat = m.materials[static_cast<std::size_t>(material)];
    const auto& base = mat.pbrMetallicRoughness.baseColorFactor;
    // The fourth factor, the base colour's alpha, is left out because that slot of the vertex
    // colour carries the emission.
    for (std::size_t i = 0; i < 3 && i < base.size(); ++i)
        s.color[static_cast<int>(i)] = static_cast<float>(base[i]);
    // One strength stands for the three emissive channels, and the strongest wins: (0, 0.5, 0.2)
    // gives 0.5. The emissive hue is dropped, so the glow takes the base colour.
    float emission = 0.0f;
    for (double e : mat.emissiveFactor)
        emission = std::max(emission, static_cast<float>(e));
    s.color.a = std::clamp(emission, 0.0f, 1.0f);
    // The name must match exactly, including case, for the placing object's tint to apply.
    s.paint = mat.name == "paint" ? 1.0f : 0.0f;
    return s;
}

// A glTF mesh's triangle primitives merged into one MeshData, mirrored.
Result<MeshData> convert_mesh(
    const tinygltf::Model& m, const Reader& r, std::size_t index, std::string_view file)
{
    // The primitives are checked and appended one after another. Any failure drops the whole mesh,
    // so a partly filled MeshData does not get out.
    const tinygltf::Mesh& mesh = m.meshes[index];
    MeshData out;
    for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
        const tinygltf::Primitive& prim = mesh.primitives[p];
        // A mode of -1 is tinygltf's value for one not set, and glTF's default is triangles.
        if (prim.mode != -1 && prim.mode != TINYGLTF_MODE_TRIANGLES)
            return fail("{}: mesh '{}' has a primitive of mode {} (only triangles are drawn)", file,
                mesh.name, prim.mode);
        const auto pos_it = prim.attributes.find("POSITION");
        if (pos_it == prim.attributes.end())
            return fail("{}: mesh '{}' has a primitive without positions", file, mesh.name);
        auto pos = r.floats(pos_it->second, 3);
        if (!pos)
            return fail(pos.error());
        // The position count sets the vertex count that the normals, colours and indices are
        // checked against.
        const std::size_t n = pos->size() / 3;
        std::vector<float> normals, colors;
        if (auto it = prim.attributes.find("NORMAL"); it != prim.attributes.end()) {
            auto v = r.floats(it->second, 3);
            if (!v)
                return fail(v.error());
            normals = std::move(*v);
        }
        int color_components = 0;
        // valid has to come first here, because the component count is looked up in accessors
        // directly, before Reader makes its own checks.
        if (auto it = prim.attributes.find("COLOR_0"); it != prim.attributes.end() && r.valid(it->second)) {
            color_components = tinygltf::GetNumComponentsInType(
                static_cast<std::uint32_t>(m.accessors[static_cast<std::size_t>(it->second)].type));
            // Anything but four components is requested as three, so a two-component colour fails
            // in locate with a clear message instead of being misread.
            auto v = r.floats(it->second, color_components == 4 ? 4 : 3);
            if (!v)
                return fail(v.error());
            colors = std::move(*v);
            color_components = color_components == 4 ? 4 : 3;
        }
        // Absent normals are accepted and filled in below; a partial set is an error, since the
        // copy loop reads three floats for each vertex.
        if (normals.size() != n * 3 && !normals.empty())
            return fail(
                "{}: mesh '{}' has {} normals for {} positions", file, mesh.name, normals.size() / 3, n);
        if (!colors.empty() && colors.size() != n * static_cast<std::size_t>(color_components))
            return fail("{}: mesh '{}' has colours for {} of {} positions", file, mesh.name,
                colors.size() / static_cast<std::size_t>(color_components), n);
        std::vector<std::uint32_t> idx;
        // Without an index accessor the vertices are taken in order, three to a triangle, and the
        // checks below then cover both cases alike.
        if (prim.indices >= 0) {
            auto v = r.indices(prim.indices);
            if (!v)
                return fail(v.error());
            idx = std::move(*v);
        } else {
            idx.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                idx[i] = static_cast<std::uint32_t>(i);
        }
        if (idx.size() % 3 != 0)
            return fail("{}: mesh '{}' has {} indices, not whole triangles", file, mesh.name, idx.size());
        // Tested on the primitive's own numbering, before base is added. Later, a bad index could
        // land on a vertex of another primitive and go unnoticed.
        for (std::uint32_t i : idx)
            if (i >= n)
                return fail("{}: mesh '{}' has an index outside its {} positions", file, mesh.name, n);

        const Surface s = surface(m, prim.material);
        // Each primitive numbers its vertices from 0, so its indices are shifted past those
        // already merged: after a first primitive of 4 vertices, index 0 of the second becomes 4.
        const auto base = static_cast<std::uint32_t>(out.positions.size());
        for (std::size_t i = 0; i < n; ++i) {
            out.positions.push_back(mirror(Vec3((*pos)[3 * i], (*pos)[3 * i + 1], (*pos)[3 * i + 2])));
            // A primitive without normals gets straight up for every vertex, which keeps the
            // normals array as long as the positions.
            out.normals.push_back(normals.empty()
                    ? Vec3(0, 1, 0)
                    : mirror(Vec3(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2])));
            // The vertex colour multiplies the base colour: 0.8 with a vertex value of 0.5 gives
            // 0.4. A fourth vertex component is stepped over, so a keeps the emission.
            Vec4 c = s.color;
            if (!colors.empty()) {
                const std::size_t k = i * static_cast<std::size_t>(color_components);
                c.r *= colors[k];
                c.g *= colors[k + 1];
                c.b *= colors[k + 2];
            }
            out.colors.push_back(c);
            out.paint.push_back(s.paint);
        }
        // The mirror turns each triangle over: swap two corners to keep its front.
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
            // With base 4, the file's triangle 0, 1, 2 is stored as 4, 6, 5.
            out.indices.push_back(base + idx[t]);
            out.indices.push_back(base + idx[t + 2]);
            out.indices.push_back(base + idx[t + 1]);
        }
    }
    // The box starts from the first vertex, because starting from zero would always include the
    // origin. A mesh without vertices keeps zero bounds.
    if (!out.positions.empty()) {
        out.min = out.max = out.positions.front();
        for (const Vec3& p : out.positions) {
            out.min = glm::min(out.min, p);
            out.max = glm::max(out.max, p);
        }
    }
    return out;
}

// The mesh test comes first because both collider shapes are built from a mesh: a node named
// "COL_x" without one is Empty. The two prefixes cannot both match, since their fourth characters
// differ.
NodeRole role_of(const std::string& name, int mesh)
{
    if (mesh < 0)
        return NodeRole::Empty;
    if (name.starts_with("COL_"))
        return NodeRole::BoxCollider;
    if (name.starts_with("COLH_"))
        return NodeRole::HullCollider;
    return NodeRole::Mesh;
}

// Needs node_of complete, with -1 for nodes the walk did not reach. An animation whose channels
// are all passed over is still added, with a duration of 0, so it can be found by name.
Result<void> read_animations(const tinygltf::Model& m, const Reader& r, const std::vector<int>& node_of,
    ModelData& out, std::string_view file)
{
    for (const tinygltf::Animation& a : m.animations) {
        Animation anim;
        anim.name = a.name;
        for (const tinygltf::AnimationChannel& ch : a.channels) {
            if (ch.target_path != "translation" && ch.target_path != "rotation")
                continue; // scale and morph weights: not used by our models
            if (ch.target_node < 0 || static_cast<std::size_t>(ch.target_node) >= node_of.size()
                || node_of[static_cast<std::size_t>(ch.target_node)] < 0)
                continue; // a node outside the scene
            if (ch.sampler < 0 || static_cast<std::size_t>(ch.sampler) >= a.samplers.size())
                return fail("{}: animation '{}' names sampler {}, which it lacks", file, a.name, ch.sampler);
            const tinygltf::AnimationSampler& s = a.samplers[static_cast<std::size_t>(ch.sampler)];
            Channel c;
            c.node = node_of[static_cast<std::size_t>(ch.target_node)];
            c.target
                = ch.target_path == "rotation" ? Channel::Target::Rotation : Channel::Target::Translation;
            // Everything but STEP is sampled between keys, cubic splines included, whose curve
            // becomes straight segments between the key values.
            c.step = s.interpolation == "STEP";
            auto times = r.floats(s.input, 1);
            if (!times)
                return fail(times.error());
            const int comps = c.target == Channel::Target::Rotation ? 4 : 3;
            auto values = r.floats(s.output, comps);
            if (!values)
                return fail(values.error());
            // Cubic splines store in-tangent, value, out-tangent per key: keep the values.
            const std::size_t per_key = s.interpolation == "CUBICSPLINE" ? 3 : 1;
            const std::size_t keys = times->size();
            // Rejecting zero keys lets times.back() below and the sampling methods rely on at
            // least one key. Five cubic rotation keys must come with 5 * 3 * 4 = 60 floats.
            if (keys == 0 || values->size() != keys * per_key * static_cast<std::size_t>(comps))
                return fail(
                    "{}: animation '{}' has {} keys but values for another count", file, a.name, keys);
            for (std::size_t k = 0; k < keys; ++k) {
                // The sampling methods search the times by bisection, which needs them ascending.
                // Equal neighbours are allowed.
                if (k > 0 && (*times)[k] < (*times)[k - 1])
                    return fail("{}: animation '{}' has key times out of order", file, a.name);
                // Points at the key's value, past the in-tangent if there is one. For cubic
                // rotation key 2 that is (2 * 3 + 1) * 4 = float 28.
                const float* v = values->data()
                    + (k * per_key + (per_key == 3 ? 1 : 0)) * static_cast<std::size_t>(comps);
                c.times.push_back((*times)[k]);
                if (c.target == Channel::Target::Rotation) {
                    // glTF stores x, y, z, w while the Quat constructor takes w first; the next
                    // line stores the result as x, y, z, w again.
                    const Quat q = mirror(glm::normalize(Quat(v[3], v[0], v[1], v[2])));
                    c.values.emplace_back(q.x, q.y, q.z, q.w);
                } else {
                    c.values.emplace_back(mirror(Vec3(v[0], v[1], v[2])), 0.0f);
                }
            }
            // The longest channel sets the length. Times are not shifted, so a clip whose keys run
            // from 1 to 3 seconds lasts 3.
            anim.duration = std::max(anim.duration, c.times.back());
            anim.channels.push_back(std::move(c));
        }
        out.animations.push_back(std::move(anim));
    }
    return {};
}

} // namespace

// Without keys the result is zero, not the node's resting translation.
Vec3 Channel::translation_at(float t) const
{
    if (times.empty())
        return Vec3(0.0f);
    // Finds the first key later than t. Before the first key that is begin, at or after the last
    // it is end, so past these two exits both k - 1 and k exist. Of several keys at exactly t, the
    // last one counts.
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    if (it == times.begin())
        return Vec3(values.front());
    if (it == times.end())
        return Vec3(values.back());
    const auto k = static_cast<std::size_t>(it - times.begin());
    if (step)
        return Vec3(values[k - 1]);
    const float span = times[k] - times[k - 1];
    // With keys at 0, 1 and 3 and t = 2, k is 2, the span is 2 and f is 0.5, halfway from the
    // second value to the third.
    const float f = span > 0.0f ? (t - times[k - 1]) / span : 0.0f;
    return glm::mix(Vec3(values[k - 1]), Vec3(values[k]), f);
}

Quat Channel::rotation_at(float t) const
{
    // Rebuilds a quaternion from the stored x, y, z, w order.
    const auto q = [this](std::size_t k) { return Quat(values[k].w, values[k].x, values[k].y, values[k].z); };
    if (times.empty())
        return Quat(1, 0, 0, 0);
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    if (it == times.begin())
        return q(0);
    if (it == times.end())
        return q(values.size() - 1);
    const auto k = static_cast<std::size_t>(it - times.begin());
    if (step)
        return q(k - 1);
    const float span = times[k] - times[k - 1];
    const float f = span > 0.0f ? (t - times[k - 1]) / span : 0.0f;
    // slerp turns at an even rate and takes the shorter way round, which a plain mix of the
    // components would not do.
    return glm::slerp(q(k - 1), q(k), f);
}

// The whole path must match. Siblings may share a name, and then the first in depth-first order is
// returned. The pointer is good as long as nodes is not changed.
const Node* ModelData::find(std::string_view path) const
{
    for (const Node& n : nodes)
        if (n.path == path)
            return &n;
    return nullptr;
}

const Animation* ModelData::animation(std::string_view name) const
{
    for (const Animation& a : animations)
        if (a.name == name)
            return &a;
    return nullptr;
}

// The length is tested before the magic is compared, so a short or empty input is refused without
// reading past its end.
Result<ModelData> parse_glb(std::span<const std::uint8_t> bytes, std::string_view file)
{
    // The binary container starts "glTF"; anything else is not a model file.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0)
        return fail("{} is not a binary glTF file", file);
    tinygltf::TinyGLTF loader;
    tinygltf::Model m;
    std::string err, warn;
    // The loader takes its length as an unsigned int, so a larger size is capped at the maximum
    // instead of wrapping to a small number.
    const bool ok = loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(),
        static_cast<unsigned int>(std::min<std::size_t>(bytes.size(), 0xffffffffu)), "");
    if (!ok)
        return fail("{} does not load: {}", file, content::one_line(err.empty() ? warn : err));

    ModelData out;
    out.file = std::string(file);
    // Maps a glTF mesh to ours, -1 until converted. Nodes that share a mesh get the same index, so
    // its vertices are stored once.
    std::vector<int> mesh_of(m.meshes.size(), -1);
    std::vector<int> node_of(m.nodes.size(), -1); // glTF node -> our node
    const Reader reader(m, file);

    std::vector<int> roots;
    // A file that names no default scene uses its first one.
    const int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
    if (static_cast<std::size_t>(scene) < m.scenes.size()) {
        roots = m.scenes[static_cast<std::size_t>(scene)].nodes;
    } else {
        // No scene: every node that is nobody's child.
        std::vector<bool> child(m.nodes.size(), false);
        // An index out of range is passed over here, and the walk reports it when it reaches the
        // node that holds it.
        for (const auto& n : m.nodes)
            for (int c : n.children)
                if (c >= 0 && static_cast<std::size_t>(c) < child.size())
                    child[static_cast<std::size_t>(c)] = true;
        for (std::size_t i = 0; i < m.nodes.size(); ++i)
            if (!child[i])
                roots.push_back(static_cast<int>(i));
    }

    // Depth first, parents before children; a node reached twice (a cycle,
    // or shared) is an error rather than an endless walk.
    std::vector<std::pair<int, int>> stack; // glTF node, our parent
    // Pushed in reverse so the stack gives them back in file order: roots 4 and 7 go on as 7, 4
    // and come off as 4, then 7.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.emplace_back(*it, -1);
    while (!stack.empty()) {
        // Copied out, not referenced, because pop_back destroys the entry.
        const auto [index, parent] = stack.back();
        stack.pop_back();
        if (index < 0 || static_cast<std::size_t>(index) >= m.nodes.size())
            return fail("{}: node {} does not exist", file, index);
        if (node_of[static_cast<std::size_t>(index)] >= 0)
            return fail("{}: node {} appears twice in the scene", file, index);
        const tinygltf::Node& src = m.nodes[static_cast<std::size_t>(index)];
        Node n;
        // An unnamed node is named by its glTF index, such as "node5", so it still has a usable
        // path.
        n.name = src.name.empty() ? fmt::format("node{}", index) : src.name;
        n.parent = parent;
        // The parent was stored before its children were pushed, so its path is already complete.
        // It is held as an index because push_back may move the nodes.
        n.path = parent >= 0 ? out.nodes[static_cast<std::size_t>(parent)].path + "/" + n.name : n.name;
        // A node may give a matrix in place of separate parts. It is split in the file's axes,
        // before the mirroring below, and any skew or perspective is discarded because Node has no
        // place for it.
        if (src.matrix.size() == 16) {
            glm::dmat4 dm = glm::make_mat4(src.matrix.data());
            glm::vec3 skew;
            glm::vec4 perspective;
            glm::quat q;
            glm::decompose(glm::mat4(dm), n.scale, q, n.translation, skew, perspective);
            n.rotation = q;
        } else {
            if (src.translation.size() == 3)
                n.translation = Vec3(src.translation[0], src.translation[1], src.translation[2]);
            // Normalized because the bounds below turn it into a matrix, and a quaternion of
            // another length would distort the shape.
            if (src.rotation.size() == 4)
                n.rotation = glm::normalize(
                    Quat(static_cast<float>(src.rotation[3]), static_cast<float>(src.rotation[0]),
                        static_cast<float>(src.rotation[1]), static_cast<float>(src.rotation[2])));
            if (src.scale.size() == 3)
                n.scale = Vec3(src.scale[0], src.scale[1], src.scale[2]);
        }
        // Scale is left alone: a mirror in x applied before and after a scale along the axes
        // cancels out.
        n.translation = mirror(n.translation);
        n.rotation = mirror(n.rotation);
        if (src.mesh >= 0) {
            if (static_cast<std::size_t>(src.mesh) >= m.meshes.size())
                return fail("{}: node '{}' names mesh {}, which the file lacks", file, n.name, src.mesh);
            // A reference into the map, so setting it after the conversion records the result for
            // later nodes. mesh_of is not resized, which keeps the reference good.
            int& converted = mesh_of[static_cast<std::size_t>(src.mesh)];
            if (converted < 0) {
                auto mesh = convert_mesh(m, reader, static_cast<std::size_t>(src.mesh), file);
                if (!mesh)
                    return fail(mesh.error());
                out.meshes.push_back(std::move(*mesh));
                converted = static_cast<int>(out.meshes.size()) - 1;
            }
            n.mesh = converted;
        }
        // Must follow the mesh assignment, since role_of treats a node without a mesh as Empty.
        n.role = role_of(n.name, n.mesh);
        // Taken before the push, so it is the index this node is about to get and the parent its
        // children will name.
        const int ours = static_cast<int>(out.nodes.size());
        node_of[static_cast<std::size_t>(index)] = ours;
        out.nodes.push_back(std::move(n));
        for (auto it = src.children.rbegin(); it != src.children.rend(); ++it)
            stack.emplace_back(*it, ours);
    }

    // Has to wait until the walk is over, because a channel may target any node of the scene.
    if (auto r = read_animations(m, reader, node_of, out, file); !r)
        return fail(r.error());

    // Bounds of what is drawn, in the model's frame.
    std::vector<Mat4> world(out.nodes.size());
    bool any = false;
    for (std::size_t i = 0; i < out.nodes.size(); ++i) {
        const Node& n = out.nodes[i];
        // Read from right to left: a point is scaled, then rotated, then moved.
        const Mat4 local = glm::translate(Mat4(1.0f), n.translation) * glm::mat4_cast(n.rotation)
            * glm::scale(Mat4(1.0f), n.scale);
        // Parents stand before their children in nodes, so the parent's matrix is ready and one
        // pass is enough.
        world[i] = n.parent >= 0 ? world[static_cast<std::size_t>(n.parent)] * local : local;
        if (n.role != NodeRole::Mesh)
            continue;
        // Each vertex is transformed, rather than the corners of the mesh's own box, whose bounds
        // could come out too large once the node is rotated.
        for (const Vec3& p : out.meshes[static_cast<std::size_t>(n.mesh)].positions) {
            const Vec3 w = Vec3(world[i] * Vec4(p, 1.0f));
            // The first vertex sets both bounds, for the same reason as in convert_mesh. With
            // nothing drawn they stay zero.
            out.min = any ? glm::min(out.min, w) : w;
            out.max = any ? glm::max(out.max, w) : w;
            any = true;
        }
    }
    return out;
}

Result<ModelData> load_glb(const std::filesystem::path& path, std::string_view file)
{
    auto text = content::read_text(path);
    if (!text)
        return fail("{} cannot be read ({})", file, text.error().message);
    // The span borrows the bytes of text, which lives until the parse returns, and the result
    // keeps no pointer into them.
    return parse_glb(std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()), file);
}

// Builds the same structure a loaded file gives, so it can be drawn in the same way. It has 24
// vertices, because a corner shared by faces could not carry each face's own normal.
ModelData placeholder(std::string file, Vec3 size)
{
    ModelData out;
    out.file = std::move(file);
    out.placeholder = true;
    MeshData mesh;
    const Vec3 h = 0.5f * size;
    // Six faces, counter-clockwise seen from outside, standing on y = 0.
    const Vec3 normals[6]
        = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
    for (const Vec3& n : normals) {
        // u has to be at right angles to n. With y for the top and bottom faces, the cross product
        // below would be zero and the face would collapse.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        const Vec3 v = glm::cross(n, u);
        const auto base = static_cast<std::uint32_t>(mesh.positions.size());
        for (const Vec2 c : { Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1) }) {
            // A cube corner with coordinates of -1 or 1 is scaled by half the size and lifted by
            // half the height. For size (2, 4, 6), the first corner of the +x face is (1, -1, -1)
            // * (1, 2, 3) + (0, 2, 0) = (1, 0, -3).
            mesh.positions.push_back((n + c.x * u + c.y * v) * h + Vec3(0, h.y, 0));
            mesh.normals.push_back(n);
            mesh.colors.emplace_back(1.0f, 0.0f, 1.0f, 0.0f);
            // Zero keeps the object's tint away from the magenta.
            mesh.paint.push_back(0.0f);
        }
        // Two triangles for each face, sharing the diagonal from corner 0 to corner 2. The second
        // face starts at base 4 and gives 4, 5, 6 and 4, 6, 7.
        for (std::uint32_t k : { 0u, 1u, 2u, 0u, 2u, 3u })
            mesh.indices.push_back(base + k);
    }
    mesh.min = Vec3(-h.x, 0, -h.z);
    mesh.max = Vec3(h.x, size.y, h.z);
    // The single node has no transform of its own, so the mesh's bounds are also the model's. They
    // are read before the mesh is moved away.
    out.min = mesh.min;
    out.max = mesh.max;
    out.meshes.push_back(std::move(mesh));
    Node node;
    node.name = node.path = "Placeholder";
    node.mesh = 0;
    node.role = NodeRole::Mesh;
    out.nodes.push_back(node);
    return out;
}

} // namespace engine::model
