// The glTF loader: nodes, materials, colliders, animations and axes from
// small files made in the test, the real models, and broken files.
#include <cmath>
#include <functional>
#include <string>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "glb_fixture.h"
#include "platform/model/model.h"
#include "platform/model/model_library.h"

namespace {

using engine::Quat;
using engine::Vec3;
using engine::model::NodeRole;
using ::testing::HasSubstr;

engine::Result<engine::model::ModelData> parse(
    const std::string& bytes, std::string_view file = "models/x.glb")
{
    return engine::model::parse_glb(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), file);
}

TEST(ModelLoader, NodesMaterialsCollidersAndAnimation)
{
    model_test::Glb g;
    const int grey = g.material("body", { 0.5, 0.5, 0.5, 1 });
    const int lamp = g.material("lamp", { 1, 0.2, 0.2, 1 }, { 0.8, 0.1, 0.1 });
    const int paint = g.material("paint", { 1, 1, 1, 1 });
    const int body = g.node("Body", g.box({ 0, 1, 0 }, { 1, 1, 1 }, grey, 0.5f));
    const int lamp_node = g.node("Lamp", g.box({ 0, 0, 0 }, { 0.1f, 0.1f, 0.1f }, lamp), { 0, 2, 0 }, body);
    g.node("Door", g.box({ 0, 0, 0 }, { 0.1f, 0.5f, 0.5f }, paint), { 1, 1, 0 });
    g.node("COL_box", g.box({ 0, 1, 0 }, { 1, 1, 1 }));
    g.node("COLH_hull", g.box({ 0, 1, 0 }, { 1, 1, 1 }));
    g.node("Empty", -1);
    // A quarter turn about y over one second.
    const float s = std::sqrt(0.5f);
    g.animation("walk", lamp_node, "rotation", { 0, 1 }, { 0, 0, 0, 1, 0, s, 0, s });

    auto m = parse(g.bytes());
    ASSERT_TRUE(m) << m.error().message;
    ASSERT_EQ(m->nodes.size(), 6u);
    const auto* lamp_n = m->find("Body/Lamp");
    ASSERT_NE(lamp_n, nullptr);
    EXPECT_EQ(m->nodes[static_cast<std::size_t>(lamp_n->parent)].name, "Body");
    EXPECT_EQ(m->find("Body")->role, NodeRole::Mesh);
    EXPECT_EQ(m->find("COL_box")->role, NodeRole::BoxCollider);
    EXPECT_EQ(m->find("COLH_hull")->role, NodeRole::HullCollider);
    EXPECT_EQ(m->find("Empty")->role, NodeRole::Empty);
    EXPECT_EQ(m->find("Lamp"), nullptr); // paths, not bare names below the root

    const auto& body_mesh = m->meshes[static_cast<std::size_t>(m->find("Body")->mesh)];
    EXPECT_FLOAT_EQ(body_mesh.colors.front().r, 0.25f); // base colour x vertex colour
    EXPECT_FLOAT_EQ(body_mesh.colors.front().a, 0.0f);
    EXPECT_FLOAT_EQ(body_mesh.paint.front(), 0.0f);
    const auto& lamp_mesh = m->meshes[static_cast<std::size_t>(lamp_n->mesh)];
    EXPECT_FLOAT_EQ(lamp_mesh.colors.front().a, 0.8f); // glows by its emissive factor
    EXPECT_FLOAT_EQ(m->meshes[static_cast<std::size_t>(m->find("Door")->mesh)].paint.front(), 1.0f);

    // Bounds cover what is drawn (the door reaches x = -1.1 once mirrored),
    // not the collision shapes.
    EXPECT_NEAR(m->min.x, -1.1f, 1e-5f);
    EXPECT_NEAR(m->max.y, 2.1f, 1e-5f);

    const auto* walk = m->animation("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->duration, 1.0f);
    ASSERT_EQ(walk->channels.size(), 1u);
    // Half way: an eighth of a turn, mirrored like the rest (about y the
    // other way round).
    const Quat half = walk->channels[0].rotation_at(0.5f);
    const Vec3 fwd = half * Vec3(0, 0, 1);
    EXPECT_NEAR(fwd.x, -std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(fwd.z, std::sqrt(0.5f), 1e-4f);
    EXPECT_EQ(walk->channels[0].rotation_at(5.0f), walk->channels[0].rotation_at(1.0f)); // held past the end
}

// glTF is right-handed with the front at +z and the driver's left at +x; the
// scene is left-handed with the front at +z and the driver's left at -x.
TEST(ModelLoader, FrontStaysAtPlusZAndTheDriversLeftIsMinusX)
{
    model_test::Glb g;
    const int cube = g.box({ 0, 0, 0 }, { 0.2f, 0.2f, 0.2f });
    g.node("Front", cube, { 0, 0.5, 2 });
    g.node("Left", cube, { 1, 0.5, 0 });
    // A quarter turn about y: in glTF the front turns to the driver's left.
    const double s = std::sqrt(0.5);
    g.node("TurnedLeft", cube, { 0, 0, 0 }, -1, { 0, s, 0, s });
    g.node("Off", g.box({ 0.5f, 0, 0 }, { 0.1f, 0.2f, 0.3f }));

    auto m = parse(g.bytes());
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_GT(m->find("Front")->translation.z, 1.9f);
    EXPECT_LT(m->find("Left")->translation.x, -0.9f);
    const Vec3 turned = m->find("TurnedLeft")->rotation * Vec3(0, 0, 1);
    EXPECT_NEAR(turned.x, -1.0f, 1e-5f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-5f);

    // Mesh points are mirrored too, and every triangle still faces the way
    // its normals say (the renderer culls the other side).
    const auto& off = m->meshes[static_cast<std::size_t>(m->find("Off")->mesh)];
    EXPECT_NEAR(off.min.x, -0.6f, 1e-5f);
    EXPECT_NEAR(off.max.x, -0.4f, 1e-5f);
    for (std::size_t t = 0; t < off.indices.size(); t += 3) {
        const Vec3 a = off.positions[off.indices[t]], b = off.positions[off.indices[t + 1]],
                   c = off.positions[off.indices[t + 2]];
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), off.normals[off.indices[t]]), 0.0f)
            << "triangle " << t / 3;
    }
}

struct BrokenCase {
    const char* name;
    std::function<std::string()> bytes;
    const char* says;
};

std::string good()
{
    return model_test::vehicle().bytes();
}

std::string with(const std::function<void(tinygltf::Model&)>& change)
{
    auto g = model_test::vehicle();
    change(g.m);
    return g.bytes();
}

class BrokenFile : public ::testing::TestWithParam<BrokenCase> { };

// Every damaged file is an error naming the file, never a crash or a read
// out of bounds (the sanitizer run checks the latter).
TEST_P(BrokenFile, IsAnErrorNamingTheFile)
{
    auto m = parse(GetParam().bytes(), "models/broken.glb");
    ASSERT_FALSE(m);
    EXPECT_THAT(m.error().message, HasSubstr("models/broken.glb"));
    EXPECT_THAT(m.error().message, HasSubstr(GetParam().says));
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenFile,
    ::testing::Values(BrokenCase { "empty", [] { return std::string(); }, "not a binary glTF file" },
        BrokenCase { "text", [] { return std::string("just some text, not a model at all"); },
            "not a binary glTF file" },
        BrokenCase { "json_gltf", [] { return std::string(R"({"asset":{"version":"2.0"}})"); },
            "not a binary glTF file" },
        BrokenCase { "header_only", [] { return good().substr(0, 20); }, "does not load" },
        BrokenCase { "truncated", [] { return good().substr(0, good().size() / 2); }, "does not load" },
        BrokenCase { "count_past_buffer", [] { return with([](auto& m) { m.accessors[0].count = 100000; }); },
            "past the end of its buffer" },
        BrokenCase { "index_past_positions",
            [] {
                return with([](auto& m) {
                    // The body's first index (its third accessor) made 1023, of 24 positions.
                    const auto& a = m.accessors[2];
                    const auto& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
                    m.buffers[0].data[v.byteOffset + a.byteOffset] = 0xff;
                    m.buffers[0].data[v.byteOffset + a.byteOffset + 1] = 0x03;
                });
            },
            "index outside" },
        BrokenCase { "points", [] { return with([](auto& m) { m.meshes[0].primitives[0].mode = 0; }); },
            "only triangles" },
        BrokenCase { "node_cycle", [] { return with([](auto& m) { m.nodes[1].children.push_back(0); }); },
            "appears twice" }),
    [](const auto& c) { return std::string(c.param.name); });

TEST(ModelLibrary, ReadsEachFileOnceAndRemembersFailures)
{
    const auto dir
        = std::filesystem::temp_directory_path() / ("model_library_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    model_test::vehicle().write(dir / "models/car.glb");
    engine::model::ModelLibrary lib(dir);
    auto a = lib.get("models/car.glb");
    ASSERT_TRUE(a) << a.error().message;
    std::filesystem::remove(dir / "models/car.glb");
    auto b = lib.get("models/car.glb");
    ASSERT_TRUE(b);
    EXPECT_EQ(a->get(), b->get()); // the same data, not read again

    for (const char* bad : { "models/none.glb", "../outside.glb", "models/car.json", "" }) {
        auto r = lib.get(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_THAT(r.error().message, HasSubstr(bad));
    }
    EXPECT_THAT(lib.get("models/none.glb").error().message, HasSubstr("cannot be read"));
    std::filesystem::remove_all(dir);
}

// The committed models load, carry the names content relies on, and keep
// the front at +z with the driver's left at -x.
TEST(ModelLoader, TheCityBusHasItsWheelsAndChassis)
{
    engine::model::ModelLibrary lib(DA_CONTENT_DIR);
    auto bus = lib.get("models/bus_city.glb");
    ASSERT_TRUE(bus) << bus.error().message;
    const auto& m = **bus;
    for (const char* w : { "WheelFL", "WheelFR", "WheelRL", "WheelRR", "Body" })
        EXPECT_NE(m.find(w), nullptr) << w;
    EXPECT_LT(m.find("WheelFL")->translation.x, 0.0f);
    EXPECT_GT(m.find("WheelFL")->translation.z, 0.0f);
    EXPECT_GT(m.find("WheelRR")->translation.x, 0.0f);
    EXPECT_LT(m.find("WheelRR")->translation.z, 0.0f);
    bool chassis = false;
    for (const auto& n : m.nodes)
        chassis = chassis || n.role == NodeRole::BoxCollider;
    EXPECT_TRUE(chassis);
}

} // namespace
