// The game as the executable composes it, driven from a test: a tap on a
// panel button goes through the UI event system, physics triggers reach
// behaviours, the kit drives the player's bus, and a rewarded advert pays its
// receiver through the world's error boundary.
#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "platform/physics/components.h"
#include "platform/physics/physics_system.h"
#include "platform/ui/notice.h"

namespace {

using engine::content::Node;

// Counts what reaches it: trigger entries and rewards.
class Recorder final : public engine::Behaviour {
public:
    int entered = 0, paid = 0;
    bool throws = false;
    void pay()
    {
        ++paid;
        if (throws)
            throw engine::ScriptError("the reward could not be paid");
    }
    static void reflect(engine::ClassBuilder<Recorder>& c) { c.operation("pay", &Recorder::pay); }

private:
    void on_trigger_enter(const engine::Contact&) override { ++entered; }
};

class Composition : public game_test::GameWorld {
protected:
    Composition()
    {
        static const bool once = (engine::registry().add<Recorder>("Recorder"), true);
        (void)once;
    }
    Node ask(const std::string& line)
    {
        auto n = engine::content::parse(app->protocol().handle(line), "answer");
        if (!n)
            throw std::runtime_error(n.error().message);
        return *n;
    }
};

TEST_F(Composition, TheStartButtonTappedThroughTheEventSystemStartsTheLevelAndTheKitDrives)
{
    ASSERT_TRUE(store->set_int("mode", 1));
    ASSERT_TRUE(store->set_int("level_no", 2));
    load("DrivingAcademy");
    frames(2);
    const Node click = ask(R"({"op":"click","path":"Canvas/start_panel/StartButton"})");
    ASSERT_TRUE(click.find("ok")->as_bool()) << engine::content::write(click);
    EXPECT_TRUE(click.find("clicked")->as_bool());
    frames(1);
    EXPECT_FALSE(object("Canvas/start_panel").active_self());

    auto* physics = world.get<engine::physics::PhysicsSystem>();
    ASSERT_NE(physics, nullptr);
    ASSERT_NE(physics->player_car(), nullptr);
    physics->player_car()->set_input_enabled(true);
    ASSERT_TRUE(ask(R"({"op":"drive","throttle":1})").find("ok")->as_bool());
    seconds(2);
    EXPECT_GT(physics->player_car()->speed_kmh(), 5.0f);
    const Node kit = ask(R"({"op":"kit"})");
    EXPECT_TRUE(kit.find("has_car")->as_bool());
}

TEST_F(Composition, ABodyFallingIntoATriggerReachesItsBehaviour)
{
    load("startscene");
    engine::Object& zone = world.create_object("zone");
    zone.add_component<engine::physics::BoxCollider>().isTrigger = true;
    auto& recorder = zone.add_component<Recorder>();
    engine::Object& crate = world.create_object("crate");
    crate.transform().set_position({ 0, 3, 0 });
    crate.add_component<engine::physics::BoxCollider>();
    crate.add_component<engine::physics::RigidBody>();
    seconds(1.5);
    EXPECT_EQ(recorder.entered, 1);
}

TEST_F(Composition, AFocusChangeReachesTheOperatingSystemService)
{
    load("startscene");
    world.deliver_focus(false);
    world.deliver_focus(true);
    const auto* os = engine::services::operating_system(world);
    ASSERT_NE(os, nullptr);
    EXPECT_EQ(os->focus_changes(), (std::vector<bool> { false, true }));
}

TEST_F(Composition, ARewardedAdvertPaysItsReceiverOnceThroughTheErrorBoundary)
{
    load("startscene");
    auto& receiver = world.create_object("shop").add_component<Recorder>();
    services->set_reward_receiver(world, receiver, "pay");
    auto* ads = services->adverts();
    ads->show_rewarded();
    ASSERT_TRUE(ads->finish(true));
    frames(2);
    EXPECT_EQ(receiver.paid, 1);

    // A receiver that throws is a logged script error; the game goes on.
    receiver.throws = true;
    ads->show_rewarded();
    ASSERT_TRUE(ads->finish(true));
    frames(2);
    EXPECT_EQ(receiver.paid, 2);
    ASSERT_EQ(world.script_errors().size(), 1u);
    EXPECT_THAT(world.script_errors()[0], ::testing::HasSubstr("the reward could not be paid"));

    // A receiver destroyed while the advert was on show is skipped.
    world.clear_script_errors();
    ads->show_rewarded();
    world.destroy(receiver.object());
    frames(1);
    ASSERT_TRUE(ads->finish(true));
    frames(2);
    EXPECT_TRUE(world.script_errors().empty());
}

} // namespace

namespace {

// A data directory that is a file: the game runs, its writes answer errors,
// and the player is told once that progress cannot be saved.
TEST(UnsavableProgress, ThePlayerIsToldOnce)
{
    const auto file = std::filesystem::temp_directory_path() / "da-composition-not-a-dir";
    std::filesystem::remove_all(file);
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    engine::log::set_stderr_level(spdlog::level::off);
    app::Options o;
    o.headless = true;
    o.content_dir = DA_CONTENT_DIR;
    o.data_dir = file;
    o.clips = [] { return engine::audio::ClipLibrary(); };
    auto a = app::App::create(o);
    ASSERT_TRUE(a) << a.error().message;
    engine::World& world = (*a)->world();
    auto* notice = world.get<engine::ui::Notice>();
    ASSERT_NE(notice, nullptr);
    (*a)->frame(1.0 / 60);
    EXPECT_TRUE(notice->shown());
    EXPECT_THAT(notice->text(), ::testing::HasSubstr("saved"));
    EXPECT_FALSE(world.get<engine::store::ProgressStore>()->set_int("coins", 5));
    for (int i = 0; i < 60 * 7; ++i)
        (*a)->frame(1.0 / 60);
    EXPECT_FALSE(notice->shown()); // gone after its few seconds, and not shown again
    EXPECT_FALSE(world.get<engine::store::ProgressStore>()->set_int("coins", 6));
    (*a)->frame(1.0 / 60);
    EXPECT_FALSE(notice->shown());
    a->reset();
    std::filesystem::remove_all(file);
}

} // namespace
