// Models placed by content: node objects, colliders, references to nodes,
// the errors validate reports and what a running game makes of them; the
// academy bus's wheel nodes driven by the vehicle kit; node animations.
#include <fstream>

#include <fmt/format.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../support/game_world.h"
#include "glb_fixture.h"
#include "platform/anim/model_animator.h"
#include "platform/content/scene_loader.h"
#include "platform/model/components.h"
#include "platform/physics/components.h"
#include "platform/physics/kit.h"
#include "platform/render/render_system.h"

namespace {

using engine::Object;
using engine::Vec3;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// A content folder of one scene, "scenes/s.json", and the vehicle model.
class PlacedModel : public ::testing::Test {
protected:
    PlacedModel()
    {
        engine::log::set_stderr_level(spdlog::level::off);
        app::register_all_classes();
        fs::remove_all(dir);
        model_test::vehicle().write(dir / "models/car.glb");
        write("build.json", R"({"scenes":[{"index":0,"name":"s","file":"scenes/s.json"}]})");
    }
    ~PlacedModel() override { fs::remove_all(dir); }

    void write(const std::string& rel, const std::string& text)
    {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }

    engine::content::ContentLibrary open()
    {
        auto lib = engine::content::ContentLibrary::open(dir);
        if (!lib)
            throw std::runtime_error(lib.error().message);
        return std::move(*lib);
    }

    // Per process: ctest runs the cases side by side.
    fs::path dir = fs::temp_directory_path() / fmt::format("placed_model_test_{}", getpid());
};

const char* kCar = R"({"objects":[
  {"name":"Car","components":[
    {"type":"Model","model":"models/car.glb","color":"#ff0000"},
    {"type":"CarController","wheels":["Car/WheelFL","Car/WheelFR","Car/WheelRL","Car/WheelRR"]}]},
  {"name":"Parked","components":[{"type":"Model","model":"models/car.glb","colliders":false}]}]})";

TEST_F(PlacedModel, NodesBecomeChildObjectsWithCollidersAndReferencesReachThem)
{
    write("scenes/s.json", kCar);
    auto lib = open();
    EXPECT_TRUE(lib.validate_all().empty());
    auto scene = lib.load_scene(lib.build_table().front());
    ASSERT_TRUE(scene) << scene.error().message;
    Object& car = *(*scene)->roots[0];
    std::vector<std::string> names;
    for (const auto& c : car.children())
        names.push_back(c->name());
    EXPECT_THAT(
        names, ElementsAre("Body", "WheelFL", "WheelFR", "WheelRL", "WheelRR", "COL_chassis", "COLH_roof"));

    Object& fl = *car.find_child("WheelFL");
    EXPECT_NEAR(fl.transform().local_position.x, -0.8f, 1e-5f); // the driver's left
    EXPECT_NE(fl.get_component<engine::model::ModelPart>(), nullptr);
    auto* cc = car.get_component<engine::physics::CarController>();
    ASSERT_EQ(cc->wheels.size(), 4u);
    EXPECT_EQ(cc->wheels[0].get(), &fl);

    // Collision nodes are shapes, not drawn.
    Object& chassis = *car.find_child("COL_chassis");
    EXPECT_EQ(chassis.get_component<engine::model::ModelPart>(), nullptr);
    auto* box = chassis.get_component<engine::physics::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->size.x, 1.8f, 1e-5f);
    EXPECT_NEAR(box->size.z, 4.0f, 1e-5f);
    EXPECT_NEAR(box->center.y, 1.0f, 1e-5f);
    auto* hull = car.find_child("COLH_roof")->get_component<engine::physics::MeshCollider>();
    ASSERT_NE(hull, nullptr);
    EXPECT_TRUE(hull->convex);
    EXPECT_EQ(hull->vertices.size(), 24u);

    Object& parked = *(*scene)->roots[1];
    EXPECT_EQ(parked.find_child("COL_chassis"), nullptr); // colliders: false
    EXPECT_NE(parked.find_child("Body"), nullptr);
}

struct BadModel {
    const char* name;
    const char* scene; // %s: nothing; written as is
    const char* validate_says;
    bool placeholder; // the running game shows the magenta box
};

class BadModelContent : public PlacedModel, public ::testing::WithParamInterface<BadModel> { };

// validate names file, line, object and field; a running game loads the
// scene anyway, logs the same and shows a placeholder (or leaves the
// reference to the missing node empty).
TEST_P(BadModelContent, IsAContentErrorAndAPlaceholderAtRunTime)
{
    write("models/broken.glb", "glTF and then nothing a loader could use");
    write("scenes/s.json", GetParam().scene);
    auto lib = open();
    const auto errors = lib.validate_all();
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.front());
    EXPECT_THAT(errors[0], HasSubstr(GetParam().validate_says));
    EXPECT_THAT(errors[0], HasSubstr("scenes/s.json:"));

    auto scene = lib.load_scene(lib.build_table().front());
    ASSERT_TRUE(scene) << scene.error().message;
    Object& car = *(*scene)->roots[0];
    EXPECT_EQ(car.find_child("Placeholder") != nullptr, GetParam().placeholder);
    if (auto* cc = car.get_component<engine::physics::CarController>()) {
        EXPECT_EQ(cc->wheels[3].get(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadModelContent,
    ::testing::Values(
        BadModel { "missing_file",
            R"({"objects":[{"name":"Car","components":[{"type":"Model","model":"models/nope.glb"}]}]})",
            "Car: Model.model: models/nope.glb cannot be read", true },
        BadModel { "not_gltf",
            R"({"objects":[{"name":"Car","components":[{"type":"Model","model":"models/broken.glb"}]}]})",
            "Car: Model.model: models/broken.glb does not load", true },
        BadModel { "missing_node",
            R"({"objects":[{"name":"Car","components":[{"type":"Model","model":"models/car.glb"},
               {"type":"CarController","wheels":["Car/WheelFL","Car/WheelFR","Car/WheelRL","Car/WheelXX"]}]}]})",
            "Car: CarController.wheels: models/car.glb has no node 'WheelXX'", false }),
    [](const auto& c) { return std::string(c.param.name); });

// A template's copies each hold their own nodes, and the template's
// references to its nodes point into each copy.
TEST_F(PlacedModel, EachCopyOfATemplateHasItsOwnNodes)
{
    write("templates/car.json", R"({"object":{"name":"Car","components":[
        {"type":"Model","model":"models/car.glb"},
        {"type":"CarController","wheels":["Car/WheelFL","Car/WheelFR","Car/WheelRL","Car/WheelRR"]}]}})");
    write("scenes/s.json", R"({"objects":[{"template":"templates/car.json","name":"A"},
        {"template":"templates/car.json","name":"B","overrides":[{"component":"Model","field":"color","value":"#00ff00"}]}]})");
    auto lib = open();
    EXPECT_TRUE(lib.validate_all().empty());
    auto scene = lib.load_scene(lib.build_table().front());
    ASSERT_TRUE(scene) << scene.error().message;
    for (const auto& root : (*scene)->roots) {
        auto* cc = root->get_component<engine::physics::CarController>();
        EXPECT_EQ(cc->wheels[0].get(), root->find_child("WheelFL")) << root->name();
        EXPECT_EQ(root->find_child("Body")->get_component<engine::model::ModelPart>()->owner(),
            root->get_component<engine::model::Model>());
    }
}

// A template whose file is a parameter, on a child: each copy places the
// file it names (the level's passengers wear their looks this way).
TEST_F(PlacedModel, AParameterNamesTheModelOfAChildInEachCopy)
{
    write("templates/walker.json", R"({"params":{"look":"text"},"object":{"name":"Walker","children":[
        {"name":"Look","components":[{"type":"Model","model":{"param":"look"},"colliders":false}]}]}})");
    write("scenes/s.json", R"({"objects":[
        {"template":"templates/walker.json","name":"A","params":{"look":"models/car.glb"}}]})");
    auto lib = open();
    EXPECT_TRUE(lib.validate_all().empty());
    auto scene = lib.load_scene(lib.build_table().front());
    ASSERT_TRUE(scene) << scene.error().message;
    Object* look = (*scene)->roots[0]->find_child("Look");
    ASSERT_NE(look, nullptr);
    auto* m = look->get_component<engine::model::Model>();
    ASSERT_NE(m->data(), nullptr);
    EXPECT_EQ(m->placed(), "models/car.glb");
    EXPECT_NE(look->find_child("WheelFL"), nullptr);
}

class ModelInGame : public game_test::GameWorld { };

// The academy's bus is the city bus model, and the vehicle kit drives its
// wheel nodes: driven forward they spin about their axle (x), and steered
// the front ones turn about y while the rear ones keep their axle.
TEST_F(ModelInGame, TheBusModelsWheelNodesSpinAndSteer)
{
    load("DrivingAcademy");
    frames(5);
    call(component<game::GameStarter>("GameStarter"), "callPanelShow");
    frames(60);
    auto* car = world.find_first<engine::physics::CarController>();
    ASSERT_NE(car, nullptr);
    Object* bus = &car->object();
    Object& fl = *bus->find_child("WheelFL");
    Object& rr = *bus->find_child("WheelRR");
    ASSERT_NE(fl.get_component<engine::model::ModelPart>(), nullptr);
    const Vec3 up_before = rr.transform().local_rotation * Vec3(0, 1, 0);

    world.input().drive_override = engine::DriveAxes { 1.0f, 0.0f, 1.0f, false };
    frames(90);
    const Vec3 up_after = rr.transform().local_rotation * Vec3(0, 1, 0);
    EXPECT_LT(glm::dot(up_before, up_after), 0.99f); // it has turned on its axle
    const Vec3 rear_axle = rr.transform().local_rotation * Vec3(1, 0, 0);
    EXPECT_NEAR(rear_axle.x, 1.0f, 0.01f);
    const Vec3 front_axle = fl.transform().local_rotation * Vec3(1, 0, 0);
    EXPECT_GT(std::abs(front_axle.z), 0.2f); // steered about y
    EXPECT_NEAR(front_axle.y, 0.0f, 0.05f);
}

// Drawing: each node's mesh is one item at its object's world matrix, in
// the Model's colour; a hidden node draws nothing.
TEST_F(ModelInGame, EachDrawnNodeIsAnItemAndHiddenNodesAreNot)
{
    load("DrivingAcademy");
    frames(2);
    auto* rs = world.get<engine::render::RenderSystem>();
    const auto before = rs->build_frame(world).items.size();
    Object* bus = world.find_with_tag("Player");
    ASSERT_NE(bus, nullptr);
    Object* door = bus->find_child("DoorFront");
    ASSERT_NE(door, nullptr);
    door->set_active(false);
    EXPECT_EQ(rs->build_frame(world).items.size(), before - 1);
}

// The porter's walk moves its limbs on real time, paused game or not.
TEST_F(PlacedModel, AModelAnimatorPlaysTheWalkOnTheNodes)
{
    write("scenes/s.json", R"({"objects":[{"name":"Porter","components":[
        {"type":"Model","model":"models/porter.glb"},
        {"type":"ModelAnimator","clip":"walk","unscaledTime":true}]}]})");
    fs::copy_file(fs::path(DA_CONTENT_DIR) / "models/porter.glb", dir / "models/porter.glb");
    auto lib = open();
    auto scene = lib.load_scene(lib.build_table().front());
    ASSERT_TRUE(scene) << scene.error().message;
    Object& porter = *(*scene)->roots[0];
    auto* animator = porter.get_component<engine::anim::ModelAnimator>();
    Object* leg = porter.find_path("Hips/LegL");
    ASSERT_NE(leg, nullptr);
    animator->update(0.1f);
    const auto early = leg->transform().local_rotation;
    animator->update(0.3f);
    const auto later = leg->transform().local_rotation;
    EXPECT_LT(std::abs(glm::dot(early, later)), 0.9999f); // the leg swings
    animator->update(1.0f); // a whole loop later: the same pose
    EXPECT_GT(std::abs(glm::dot(leg->transform().local_rotation, later)), 0.9999f);

    animator->clip = "dance";
    EXPECT_THROW(animator->update(0.1f), engine::ScriptError);
    EXPECT_FALSE(animator->playing);
}

} // namespace
