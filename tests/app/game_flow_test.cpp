// The first playable through the real executable: start-up chain, privacy
// notice, first-run store values, loading screen, level set-up, countdown,
// volumes and analytics, headless at the fixed frame time.
#include <cstdio>
#include <random>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game_process.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct Position {
    double x, y, z;
};

std::string advance(GameProcess& g, double seconds)
{
    return g.request(R"({"op":"advance","seconds":)" + std::to_string(seconds) + "}");
}

std::string scene(GameProcess& g)
{
    return g.request(R"({"op":"scene"})");
}

std::string find(GameProcess& g, const std::string& path)
{
    return g.request(R"({"op":"find","path":")" + path + R"("})");
}

// The first "position" of an answer.
Position position_of(const std::string& answer)
{
    Position p {};
    const auto at = answer.find(R"("position":[)");
    if (at != std::string::npos)
        std::sscanf(answer.c_str() + at + 12, "%lf,%lf,%lf", &p.x, &p.y, &p.z);
    return p;
}

// A data directory kept across two launches.
struct DataDir {
    DataDir()
    {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("da_game_flow_" + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~DataDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

TEST(GameFlow, FreshLaunchToACountdownAndBackToTheMenu)
{
    DataDir dir;
    GameProcess game({}, dir.path);
    EXPECT_THAT(scene(game), HasSubstr(R"("index":0,"name":"startscene")"));
    advance(game, 7.0);
    EXPECT_THAT(scene(game), HasSubstr(R"("name":"splash")"));

    // The notice stays until accepted.
    advance(game, 30.0);
    EXPECT_THAT(scene(game), HasSubstr(R"("name":"splash")"));
    EXPECT_THAT(find(game, "Canvas/privacyPanel"), HasSubstr(R"("active":true)"));
    // The splash's app-open advert covers the notice until the player closes
    // it (its close button, bottom right of the card at 1280x720).
    EXPECT_THAT(game.request(R"({"op":"tap","x":1003,"y":549})"),
        HasSubstr(R"("hit":"advert overlay","clicked":true)"));
    EXPECT_THAT(game.request(R"({"op":"ads"})"), Not(HasSubstr(R"("on_show")")));
    EXPECT_THAT(
        game.request(R"({"op":"click","path":"Canvas/privacyPanel/Ok"})"), HasSubstr(R"("clicked":true)"));
    advance(game, 3.0);
    EXPECT_THAT(find(game, "Canvas/loadingPanel/Percent"), Not(HasSubstr(R"("text":"0 %")")));
    advance(game, 3.4);
    EXPECT_THAT(scene(game), HasSubstr(R"("name":"splash")"));
    advance(game, 0.2);
    EXPECT_THAT(scene(game), HasSubstr(R"("index":3,"name":"mainMenu")"));

    // Exactly the first-run values.
    const std::string store = game.request(R"({"op":"store"})");
    for (const char* kv : { R"({"key":"coins","type":"int","value":300})",
             R"({"key":"mode","type":"int","value":1})", R"({"key":"race_level","type":"int","value":1})",
             R"({"key":"controls","type":"int","value":1})", R"({"key":"airstrike","type":"int","value":20})",
             R"({"key":"gun_no","type":"int","value":1})", R"({"key":"unlock_level","type":"int","value":1})",
             R"({"key":"snowunlock_level","type":"int","value":1})",
             R"({"key":"Parking_level","type":"int","value":1})",
             R"({"key":"Parking_level_mode2","type":"int","value":1})",
             R"({"key":"Sound","type":"float","value":1.0})", R"({"key":"Music","type":"float","value":1.0})",
             R"({"key":"privacy","type":"int","value":1})" })
        EXPECT_THAT(store, HasSubstr(kv));
    for (const char* missing : { R"("key":"level_no")", R"("key":"snow_level")", R"("key":"enterfirst")" })
        EXPECT_THAT(store, Not(HasSubstr(missing)));

    // Music follows the store within one frame; menu clicks are silent at sound_value 0.
    game.request(R"({"op":"store_set","key":"Music","type":"float","value":0.5})");
    game.request(R"({"op":"step","frames":1})");
    EXPECT_THAT(
        game.request(R"({"op":"audio"})"), HasSubstr(R"({"path":"MenuMusic","clip":"music_1","volume":0.5)"));
    // A first launch asks for the player's name; an empty one will do.
    EXPECT_THAT(game.request(R"({"op":"click","path":"Canvas/UserNamePanel/Card/Ok"})"),
        HasSubstr(R"("clicked":true)"));
    game.request(R"({"op":"step","frames":1})");
    game.request(R"({"op":"audio"})");
    game.request(R"({"op":"statics_set","class":"GameManager1","field":"sound_value","value":0})");
    EXPECT_THAT(
        game.request(R"({"op":"click","path":"Canvas/main_panel/Play"})"), HasSubstr(R"("clicked":true)"));
    game.request(R"({"op":"step","frames":1})");
    EXPECT_THAT(game.request(R"({"op":"audio"})"), HasSubstr(R"("one_shots":[])"));

    // By taps: the garage (its interstitial closed once it may close), the
    // first vehicle, the easy mode, level 1 and play.
    advance(game, 3.1);
    EXPECT_THAT(game.request(R"({"op":"tap","x":1003,"y":549})"),
        HasSubstr(R"("hit":"advert overlay","clicked":true)"));
    for (const char* path :
        { "Canvas/weapon_panel/Guns/Gun1/Owned/Drive", "Canvas/mode_Panel/Modes/Easy/Normal",
            "Canvas/ParkingLevels/Pages/Page1/Level1/Unlocked", "Canvas/ParkingLevels/ParkPlayBtn" }) {
        EXPECT_THAT(game.request(std::string(R"({"op":"click","path":")") + path + R"("})"),
            HasSubstr(R"("clicked":true)"))
            << path;
        advance(game, std::string_view(path).ends_with("Drive") ? 7.0 : 0.6);
    }

    // The loading screen, then the stored level and the bus at its start.
    advance(game, 5.8);
    EXPECT_THAT(scene(game), HasSubstr(R"("name":"mainMenu")"));
    advance(game, 0.2);
    EXPECT_THAT(scene(game), HasSubstr(R"("index":4,"name":"DrivingAcademy")"));
    // The bus settles on its wheels at the level's start, and the start
    // panel shows level 1's countdown from the scene's table.
    const auto start = position_of(find(game, "Level1/StartPosition"));
    const auto bus = position_of(game.request(R"({"op":"find","tag":"Player"})"));
    EXPECT_NEAR(bus.x, start.x, 0.05);
    EXPECT_NEAR(bus.y, 1.75, 0.05);
    EXPECT_NEAR(bus.z, start.z, 0.05);
    const std::string table
        = game.request(R"({"op":"get","path":"GameStarter","component":"GameStarter","field":"LevelTime"})");
    int level_time = 0;
    const auto values = table.find(R"("value":[)");
    ASSERT_NE(values, std::string::npos) << table;
    ASSERT_EQ(std::sscanf(table.c_str() + values + 9, "%*d,%d", &level_time), 1) << table;
    ASSERT_GT(level_time, 2);
    const std::string shown = R"("text":")" + std::to_string(level_time) + R"(")";
    const std::string later = R"("text":")" + std::to_string(level_time - 2) + R"(")";
    EXPECT_THAT(find(game, "Canvas/start_panel/Time/Value"), HasSubstr(shown));
    EXPECT_THAT(find(game, "Canvas/start_panel/Passengers/Value"), HasSubstr(R"("text":"3")"));

    // The start button runs the countdown, which stands still at time scale 0.
    EXPECT_THAT(game.request(R"({"op":"click","path":"Canvas/start_panel/StartButton"})"),
        HasSubstr(R"("clicked":true)"));
    advance(game, 1.5);
    EXPECT_THAT(find(game, "Panels/ingame_panel/GameTime"), HasSubstr(later));
    EXPECT_THAT(find(game, "Canvas/LevelLabel"), HasSubstr(R"("text":"Level 1")"));
    game.request(R"({"op":"time","scale":0})");
    advance(game, 3.0);
    EXPECT_THAT(find(game, "Panels/ingame_panel/GameTime"), HasSubstr(later));
    game.request(R"({"op":"time","scale":1})");

    // Past the last level the menu comes back at once.
    game.request(R"({"op":"store_set","key":"level_no","type":"int","value":26})");
    game.request(R"({"op":"load","name":"DrivingAcademy"})");
    game.request(R"({"op":"step","frames":2})");
    EXPECT_THAT(scene(game), HasSubstr(R"("name":"mainMenu")"));
    // No errors but the reporter's event names, which it logs at error level.
    EXPECT_THAT(game.request(R"({"op":"log","since":0})"),
        Not(::testing::ContainsRegex(R"("level":"error","module":"([^s]|s[^e]))")));
    game.request(R"({"op":"quit"})");
    EXPECT_EQ(game.finish(), 0);

    // The next launch skips the notice.
    GameProcess again({}, dir.path);
    advance(again, 7.0);
    again.request(R"({"op":"step","frames":1})");
    EXPECT_THAT(find(again, "Canvas/privacyPanel"), HasSubstr(R"("active":false)"));
    EXPECT_THAT(find(again, "Canvas/loadingPanel"), HasSubstr(R"("active":true)"));
    advance(again, 6.6);
    EXPECT_THAT(scene(again), HasSubstr(R"("name":"mainMenu")"));
}

TEST(GameFlow, ReporterSendsTheNamedEventsAndOutlivesSceneLoads)
{
    GameProcess game({ "--scene", "splash" });
    game.request(R"({"op":"step","frames":1})");
    game.request(R"({"op":"load","name":"mainMenu"})");
    game.request(R"({"op":"step","frames":2})");
    const auto invoke = [&](const char* method, const char* arg) {
        return game.request(
            std::string(R"({"op":"invoke","path":"events_manager","component":"events_manager","method":")")
            + method + "\"" + (arg ? std::string(R"(,"arg":)") + arg : std::string()) + "}");
    };
    EXPECT_THAT(invoke("play_btn_event", nullptr), HasSubstr(R"("ok":true)"));
    EXPECT_THAT(invoke("ModeNum", "2"), HasSubstr(R"("ok":true)"));
    EXPECT_THAT(invoke("nexttoGameplay", "5"), HasSubstr(R"("ok":true)"));
    const std::string events = game.request(R"({"op":"events"})");
    const auto at = [&](const char* name) { return events.find(std::string(R"("name":")") + name + "\""); };
    EXPECT_LT(at("Play_button"), at("CarSelection"));
    EXPECT_LT(at("CarSelection"), at("LevelSelection"));
    EXPECT_LT(at("LevelSelection"), at("Level_easy_next_to_gameplay_no_5"));
    EXPECT_NE(at("Level_easy_next_to_gameplay_no_5"), std::string::npos);
    EXPECT_EQ(at("Mode_easy_slct"), std::string::npos);
    EXPECT_THAT(
        game.request(R"({"op":"store"})"), HasSubstr(R"({"key":"enterfirst","type":"int","value":0})"));
}

} // namespace
