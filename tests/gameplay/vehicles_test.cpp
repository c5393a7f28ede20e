// The garage's vehicles in the academy scenes: each one placed by its number,
// standing on its wheels where its model draws them, driving and steering;
// a number no vehicle has drives vehicle 1. The garage's display and
// specification panels: each vehicle's model, and its figures as it drives.
#include <set>

#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "gameplay/GameStarter.h"
#include "platform/core/log.h"
#include "platform/model/components.h"
#include "platform/physics/physics_system.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_check.h"
#include "platform/ui/vehicle_specs.h"
#include "state/GameManger.h"

namespace {

using engine::Object;
using engine::Vec3;
using game::GameManger;
using game::GameStarter;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Indexed by vehicle number, so slot 0 is only filler and slots 1 to 6 name the models. A new
// vehicle needs its entry here and a wider range in the suites below.
constexpr const char* kModels[] = { "", "models/bus_city.glb", "models/minibus.glb", "models/bus_school.glb",
    "models/car_hatch.glb", "models/car_sedan.glb", "models/coach.glb" };
// Names of the child objects looked up under the placed vehicle. The index also pairs each wheel
// with its slot in drawn[].
constexpr const char* kWheels[] = { "WheelFL", "WheelFR", "WheelRL", "WheelRR" };

// One academy scene to load, with the value stored under "mode" and the store key that place()
// sets to level 1.
struct Scene {
    const char* name;
    int mode;
    const char* key;
};
// EveryVehicle picks a scene by its index here, so its Values(0, 1, 2) must follow the length of
// this array.
constexpr Scene kScenes[] = { { "DrivingAcademy", 1, "level_no" },
    { "MadiumDrivingAcademy", 4, "Parking_level" }, { "HardDrivingAcademy", 3, "snow_level" } };

// Shared steps for the driving tests, called in order: place() loads a scene with the chosen
// vehicle, start() gets the game under way, drive() holds the controls for a time.
class Vehicles : public game_test::GameWorld {
protected:
    // Chooses the vehicle as the garage does, stores the scene's first level
    // and loads it.
    Object& place(int vehicle, const Scene& s = kScenes[0])
    {
        // Set before load(), because the scene picks its vehicle while loading and replaces a
        // number that no vehicle has.
        GameManger::gun_no = vehicle;
        EXPECT_TRUE(store->set_int("mode", s.mode));
        EXPECT_TRUE(store->set_int(s.key, 1));
        load(s.name);
        const auto players = world.find_all_with_tag("Player");
        // Throws because a googletest ASSERT can only be used in a function that returns void, and
        // this one returns a reference.
        if (players.size() != 1)
            throw std::runtime_error(std::to_string(players.size()) + " objects tagged Player");
        return *players.front();
    }
    void start()
    {
        frames(1);
        ASSERT_TRUE(call(*GameStarter::instance, "callPanelShow"));
    }
    // The override stays in force after the call returns, so a second drive() takes over from a
    // moving vehicle. Negative steer is left.
    void drive(float throttle, float steer, double s)
    {
        world.input().drive_override = engine::DriveAxes { throttle, 0.0f, steer, false };
        seconds(s);
    }
};

// The parameter is a scene index into kScenes, then a vehicle number.
class EveryVehicle : public Vehicles, public ::testing::WithParamInterface<std::tuple<int, int>> { };

TEST_P(EveryVehicle, StandsOnItsWheelsDrivesAndSteersInEveryAcademyScene)
{
    const auto [scene, n] = GetParam();
    Object& v = place(n, kScenes[scene]);
    ASSERT_TRUE(v.get_component<engine::model::Model>());
    EXPECT_EQ(v.get_component<engine::model::Model>()->model, kModels[n]);
    // The wheels as the model draws them, before the kit has moved them.
    Vec3 drawn[4];
    // Read between place() and start(), while no frame has run: after that the wheels move on
    // their springs and the drawn pose is gone.
    for (int i = 0; i < 4; ++i)
        drawn[i] = v.find_child(kWheels[i])->transform().local_position;
    start();
    seconds(1.5); // settled on its springs

    // The kit's wheels, axles and ride height fit the body: settled, each
    // wheel is where the model put it.
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(glm::distance(v.find_child(kWheels[i])->transform().local_position, drawn[i]), 0.06f)
            << kWheels[i];

    // A reference, so later reads through t give the current pose, while from and ahead are copies
    // fixed before the drive.
    const engine::Transform& t = v.transform();
    const Vec3 from = t.position();
    // Flattened to the ground and scaled to length 1, so pitch on the springs does not count and
    // the dot product below is the distance gained forwards. Moving 3 ahead and 1 sideways gives
    // 3.
    const Vec3 ahead = glm::normalize(Vec3(t.forward().x, 0, t.forward().z));
    drive(1, 0, 2);
    EXPECT_GT(glm::dot(t.position() - from, ahead), 2.0f) << "drives forward";
    // Full left lock at speed turns it left (the left of ahead is -x for +z).
    const Vec3 left(-ahead.z, 0, ahead.x);
    drive(0.5f, -1, 1.5);
    // Both vectors have length 1, so the dot product is the sine of the angle turned. The limit is
    // sin 12°, about 0.21; a turn to the right comes out negative and fails.
    EXPECT_GT(
        glm::dot(glm::normalize(Vec3(t.forward().x, 0, t.forward().z)), left), std::sin(glm::radians(12.0f)))
        << "steers left";
    // The y part of the up vector is the cosine of the tilt, so 0.9 allows a lean of about 25
    // degrees.
    EXPECT_GT(t.up().y, 0.9f) << "stays on its wheels";
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

// Range leaves out its end, so this runs vehicles 1 to 6 in each of three scenes, 18 cases.
INSTANTIATE_TEST_SUITE_P(ScenesAndVehicles, EveryVehicle,
    ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Range(1, 7)), [](const auto& row) {
        // Googletest allows only letters, digits and underscores in a case name, for example
        // DrivingAcademy_vehicle_1.
        return std::string(kScenes[std::get<0>(row.param)].name) + "_vehicle_"
            + std::to_string(std::get<1>(row.param));
    });

// Heavier vehicles are slower off the line: the handling differs by vehicle.
TEST_F(Vehicles, CarsOutAccelerateBusesOverTheSameSeconds)
{
    // Seven slots let the vehicle number be the index; only 1, the city bus, and 4, the hatchback,
    // are filled.
    std::vector<float> gone(7, 0.0f);
    for (int n : { 1, 4 }) {
        // Loads the scene afresh for each vehicle, so both start from rest at the same place. The
        // reference is good only until the next load.
        Object& v = place(n);
        start();
        seconds(1.5);
        const Vec3 from = v.transform().position();
        drive(1, 0, 2);
        gone[static_cast<std::size_t>(n)] = glm::distance(v.transform().position(), from);
    }
    // A ratio rather than a fixed distance: if the bus covers 5, the car must cover more than 9.
    EXPECT_GT(gone[4], 1.8f * gone[1]);
}

class StaleVehicleNumber : public Vehicles, public ::testing::WithParamInterface<int> { };

TEST_P(StaleVehicleNumber, DrivesVehicleOneAndSaysSo)
{
    // Taken before the load, so a matching line left by an earlier test cannot satisfy the check
    // below.
    const auto since = engine::log::last_seq();
    Object& v = place(GetParam());
    EXPECT_EQ(v.get_component<engine::model::Model>()->model, kModels[1]);
    // The fallback is written back to the shared number, so later readers see 1 and not the stale
    // value.
    EXPECT_EQ(GameManger::gun_no, 1);
    std::vector<std::string> lines;
    for (const auto& l : engine::log::lines_since(since))
        lines.push_back(l.text);
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("driving vehicle 1")));
    frames(1);
    EXPECT_TRUE(object("BusMusic").active_self());
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

// Just below the range, negative, just above it and far above it.
INSTANTIATE_TEST_SUITE_P(Numbers, StaleVehicleNumber, ::testing::Values(0, -3, 7, 1000));

// The garage's templates on a canvas of their own, as the menu places them.
class GarageContent : public Vehicles {
protected:
    GarageContent()
    {
        load("ui_test");
        // Done before the canvas and stands are created, so only what the scene brought along is
        // switched off and the layout check sees the garage alone.
        for (const auto& root : world.active_scene().roots)
            root->set_active(false);
        Object& canvas = world.create_object("GarageCanvas");
        auto& c = canvas.add_component<engine::ui::Canvas>();
        c.screenMatchMode = engine::ui::ScreenMatch::Expand;
        // The panels hang under the canvas because they are UI; the showroom stands in the world
        // by itself.
        specs = &world.instantiate(prefab("templates/menu/specs.json"), &canvas);
        showroom = &world.instantiate(prefab("templates/menu/showroom.json"));
    }
    const Object& prefab(const std::string& file)
    {
        auto t = app->content().load_template(file);
        if (!t)
            throw std::runtime_error(t.error().message);
        return **t;
    }
    // Reads the handling from the vehicle's own template without placing it, so the expected
    // figures come from the vehicle and not from the panel under test.
    engine::physics::VehicleDesc handling(int n)
    {
        const Object& v = prefab("templates/vehicles/vehicle_" + std::to_string(n) + ".json");
        return v.get_component<engine::physics::CarController>()->desc();
    }

    Object* specs = nullptr;
    Object* showroom = nullptr;
};

TEST_F(GarageContent, EachPanelShowsItsVehiclesHandlingAndEachStandShowsItsModel)
{
    // Collects each panel's four figures joined as one text; a repeated text would leave fewer
    // than six entries.
    std::set<std::string> seen;
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const std::string i = std::to_string(n);
        Object& panel = *specs->find_child("Specs" + i);
        Object& stand = *showroom->find_child("Vehicle" + i);
        EXPECT_FALSE(panel.active_self());
        EXPECT_FALSE(stand.active_self());

        // Display only: the model, no kit and no bodies.
        ASSERT_TRUE(stand.get_component_in_children<engine::model::Model>());
        EXPECT_EQ(stand.get_component_in_children<engine::model::Model>()->model, kModels[n]);
        EXPECT_FALSE(stand.get_component_in_children<engine::physics::VehicleController>());
        EXPECT_FALSE(stand.get_component_in_children<engine::physics::RigidBody>());

        // The panel starts inactive and is switched on before its texts and bars are read.
        panel.set_active(true);
        const auto f = engine::ui::vehicle_figures(handling(n));
        const auto& s = *panel.get_component<engine::ui::VehicleSpecs>();
        // Rounded as the player sees it: 87.6 is expected as "88 km/h", and below a mass of 12000
        // kg as "12.0 t".
        EXPECT_EQ(text_of(panel.path() + "/Speed/Value"), fmt::format("{:.0f} km/h", f.top_speed_kmh));
        EXPECT_EQ(text_of(panel.path() + "/Mass/Value"), fmt::format("{:.1f} t", f.mass_kg / 1000.0f));
        EXPECT_FLOAT_EQ(s.gripBar->fill_amount(), f.grip / s.fullGrip);
        EXPECT_FLOAT_EQ(s.accelerationBar->fill_amount(), f.acceleration / s.fullAcceleration);
        for (const engine::ui::Image* bar : { &*s.speedBar, &*s.accelerationBar, &*s.gripBar, &*s.massBar }) {
            EXPECT_GT(bar->fill_amount(), 0.05f);
            EXPECT_LE(bar->fill_amount(), 1.0f) << "the full scale covers every vehicle";
        }
        seen.insert(text_of(panel.path() + "/Speed/Value") + text_of(panel.path() + "/Acceleration/Value")
            + text_of(panel.path() + "/Grip/Value") + text_of(panel.path() + "/Mass/Value"));

        // What a player sees at phone and desktop sizes.
        const engine::render::Font* font = world.get<engine::render::RenderSystem>()->font();
        // Stops the test here, since the measuring function below uses the pointer.
        ASSERT_NE(font, nullptr);
        const auto measure = [font](std::string_view text, float px) { return font->measure(text, px); };
        // ADD_FAILURE does not end the test, so one run reports every layout problem at all four
        // sizes, portrait and landscape.
        for (const glm::vec2 size :
            { glm::vec2(390, 844), glm::vec2(844, 390), glm::vec2(1280, 720), glm::vec2(2560, 1440) })
            for (const auto& p : engine::ui::check_layout(world, size, measure))
                ADD_FAILURE() << size.x << "x" << size.y << ": " << p.widget << " " << p.what;
        // Switched off again so that the next panel is laid out without this one.
        panel.set_active(false);
    }
    EXPECT_EQ(seen.size(), 6u) << "every vehicle handles differently";
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

} // namespace
