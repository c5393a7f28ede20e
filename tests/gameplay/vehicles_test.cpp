// The garage's vehicles in the academy scenes: each one placed by its number,
// standing on its wheels where its model draws them, driving and steering;
// a number no vehicle has drives vehicle 1.
#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "gameplay/GameStarter.h"
#include "platform/core/log.h"
#include "platform/model/components.h"
#include "state/GameManger.h"

namespace {

using engine::Object;
using engine::Vec3;
using game::GameManger;
using game::GameStarter;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kModels[] = { "", "models/bus_city.glb", "models/minibus.glb", "models/bus_school.glb",
    "models/car_hatch.glb", "models/car_sedan.glb", "models/coach.glb" };
constexpr const char* kWheels[] = { "WheelFL", "WheelFR", "WheelRL", "WheelRR" };

struct Scene {
    const char* name;
    int mode;
    const char* key;
};
constexpr Scene kScenes[] = { { "DrivingAcademy", 1, "level_no" },
    { "MadiumDrivingAcademy", 4, "Parking_level" }, { "HardDrivingAcademy", 3, "snow_level" } };

class Vehicles : public game_test::GameWorld {
protected:
    // Chooses the vehicle as the garage does, stores the scene's first level
    // and loads it.
    Object& place(int vehicle, const Scene& s = kScenes[0])
    {
        GameManger::gun_no = vehicle;
        EXPECT_TRUE(store->set_int("mode", s.mode));
        EXPECT_TRUE(store->set_int(s.key, 1));
        load(s.name);
        const auto players = world.find_all_with_tag("Player");
        if (players.size() != 1)
            throw std::runtime_error(std::to_string(players.size()) + " objects tagged Player");
        return *players.front();
    }
    void start()
    {
        frames(1);
        ASSERT_TRUE(call(*GameStarter::instance, "callPanelShow"));
    }
    void drive(float throttle, float steer, double s)
    {
        world.input().drive_override = engine::DriveAxes { throttle, 0.0f, steer, false };
        seconds(s);
    }
};

class EveryVehicle : public Vehicles, public ::testing::WithParamInterface<std::tuple<int, int>> { };

TEST_P(EveryVehicle, StandsOnItsWheelsDrivesAndSteersInEveryAcademyScene)
{
    const auto [scene, n] = GetParam();
    Object& v = place(n, kScenes[scene]);
    ASSERT_TRUE(v.get_component<engine::model::Model>());
    EXPECT_EQ(v.get_component<engine::model::Model>()->model, kModels[n]);
    // The wheels as the model draws them, before the kit has moved them.
    Vec3 drawn[4];
    for (int i = 0; i < 4; ++i)
        drawn[i] = v.find_child(kWheels[i])->transform().local_position;
    start();
    seconds(1.5); // settled on its springs

    // The kit's wheels, axles and ride height fit the body: settled, each
    // wheel is where the model put it.
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(glm::distance(v.find_child(kWheels[i])->transform().local_position, drawn[i]), 0.06f)
            << kWheels[i];

    const engine::Transform& t = v.transform();
    const Vec3 from = t.position();
    const Vec3 ahead = glm::normalize(Vec3(t.forward().x, 0, t.forward().z));
    drive(1, 0, 2);
    EXPECT_GT(glm::dot(t.position() - from, ahead), 2.0f) << "drives forward";
    // Full left lock at speed turns it left (the left of ahead is -x for +z).
    const Vec3 left(-ahead.z, 0, ahead.x);
    drive(0.5f, -1, 1.5);
    EXPECT_GT(
        glm::dot(glm::normalize(Vec3(t.forward().x, 0, t.forward().z)), left), std::sin(glm::radians(12.0f)))
        << "steers left";
    EXPECT_GT(t.up().y, 0.9f) << "stays on its wheels";
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(ScenesAndVehicles, EveryVehicle,
    ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Range(1, 7)), [](const auto& row) {
        return std::string(kScenes[std::get<0>(row.param)].name) + "_vehicle_"
            + std::to_string(std::get<1>(row.param));
    });

// Heavier vehicles are slower off the line: the handling differs by vehicle.
TEST_F(Vehicles, CarsOutAccelerateBusesOverTheSameSeconds)
{
    std::vector<float> gone(7, 0.0f);
    for (int n : { 1, 4 }) {
        Object& v = place(n);
        start();
        seconds(1.5);
        const Vec3 from = v.transform().position();
        drive(1, 0, 2);
        gone[static_cast<std::size_t>(n)] = glm::distance(v.transform().position(), from);
    }
    EXPECT_GT(gone[4], 1.8f * gone[1]);
}

class StaleVehicleNumber : public Vehicles, public ::testing::WithParamInterface<int> { };

TEST_P(StaleVehicleNumber, DrivesVehicleOneAndSaysSo)
{
    const auto since = engine::log::last_seq();
    Object& v = place(GetParam());
    EXPECT_EQ(v.get_component<engine::model::Model>()->model, kModels[1]);
    EXPECT_EQ(GameManger::gun_no, 1);
    std::vector<std::string> lines;
    for (const auto& l : engine::log::lines_since(since))
        lines.push_back(l.text);
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("driving vehicle 1")));
    frames(1);
    EXPECT_TRUE(object("BusMusic").active_self());
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Numbers, StaleVehicleNumber, ::testing::Values(0, -3, 7, 1000));

} // namespace
