// Replays through the real executable: an academy level driven through
// automation replays to the same hashes from the record every run leaves in
// its data directory; a changed input is reported at the first checkpoint
// that differs; a changed content file is named before anything runs; a
// record cut short by a crash replays to where it stopped; and a run fed
// device input at uneven frame times, as a window would, replays too.
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "game_process.h"
#include "platform/core/log.h"
#include "platform/replay/record.h"

namespace {

using engine::content::Node;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// The random number in the name keeps test runs from sharing a directory. GameProcess does not
// remove a directory it was given, so records stay readable after the game has ended, until the
// destructor here deletes everything.
struct TempDir {
    TempDir()
    {
        std::random_device rd;
        path = fs::temp_directory_path() / ("da_replay_app_" + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

struct GameRun {
    int status = -1;
    std::string output; // stdout and stderr
};

// Runs the executable to its end through the shell. Arguments are wrapped in single quotes, so
// spaces are fine but an argument must not contain a single quote itself. The status is -1 if the
// shell could not be started or did not exit normally.
GameRun run_game(const std::vector<std::string>& args)
{
    std::string cmd = DA_GAME_EXE;
    for (const auto& a : args)
        cmd += " '" + a + "'";
    cmd += " 2>&1";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    // Reads to the end of the output before pclose waits, so a replay that prints much cannot
    // block on a full pipe.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        r.output.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::vector<std::string> lines_of(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

void write_lines(const fs::path& file, const std::vector<std::string>& lines)
{
    std::ofstream out(file, std::ios::binary);
    for (const auto& l : lines)
        out << l << '\n';
}

// Searching backwards from position 0 can only match at the very start, which makes it a prefix
// test.
bool ok(const std::string& answer)
{
    return answer.rfind(R"({"ok":true)", 0) == 0;
}

// From a first launch through the notice and the menu into the first
// academy level, then driving the bus: the record goes to the data
// directory's last-run.replay.
class ReplayTest : public ::testing::Test {
protected:
    // Plays the whole script and returns only after the game has quit, so the callers get a closed
    // record with its end mark. Every run gives the same requests in the same order, and the tests
    // below rely on their texts and values, such as the 0.6 and -0.5 of the second drive.
    fs::path record_academy_drive(std::vector<std::string> extra = {})
    {
        GameProcess game(std::move(extra), dir.path);
        // A refused request is reported with its answer and the script goes on, so the first
        // failure in the log is the one to look at.
        const auto step = [&](const std::string& line) {
            const std::string answer = game.request(line);
            EXPECT_TRUE(ok(answer)) << line << " -> " << answer;
        };
        step(R"({"op":"advance","seconds":37})");
        step(R"({"op":"tap","x":1003,"y":549})"); // the app-open advert's close button
        step(R"({"op":"click","path":"Canvas/privacyPanel/Ok"})");
        step(R"({"op":"advance","seconds":6.6})");
        step(R"({"op":"click","path":"Canvas/UserNamePanel/Card/Ok"})");
        step(R"({"op":"click","path":"Canvas/main_panel/Play"})");
        step(R"({"op":"advance","seconds":3.1})");
        step(R"({"op":"tap","x":1003,"y":549})"); // the garage's interstitial closed
        step(R"({"op":"click","path":"Canvas/weapon_panel/Guns/Gun1/Owned/Drive"})");
        step(R"({"op":"advance","seconds":7})");
        step(R"({"op":"click","path":"Canvas/mode_Panel/Modes/Easy/Normal"})");
        step(R"({"op":"advance","seconds":0.6})");
        step(R"({"op":"click","path":"Canvas/ParkingLevels/Pages/Page1/Level1/Unlocked"})");
        step(R"({"op":"click","path":"Canvas/ParkingLevels/ParkPlayBtn"})");
        step(R"({"op":"advance","seconds":6.6})");
        EXPECT_THAT(game.request(R"({"op":"scene"})"), HasSubstr("DrivingAcademy"));
        step(R"({"op":"click","path":"Canvas/start_panel/StartButton"})");
        step(R"({"op":"drive","throttle":1,"brake":0,"steer":0.3})");
        step(R"({"op":"advance","seconds":2})");
        step(R"({"op":"drive","throttle":0.6,"brake":0,"steer":-0.5})");
        step(R"({"op":"advance","seconds":2})");
        step(R"({"op":"drive","release":true})");
        step(R"({"op":"step","frames":90})");
        step(R"({"op":"quit"})");
        EXPECT_EQ(game.finish(), 0);
        return dir.path / "last-run.replay";
    }

    // GoogleTest builds a new fixture for each test, so each one starts with an empty directory
    // and thus as a first launch.
    TempDir dir;
};

TEST_F(ReplayTest, ADrivenAcademyLevelReplaysToTheSameHashes)
{
    const fs::path file = record_academy_drive();
    auto record = engine::replay::Record::read(file);
    ASSERT_TRUE(record) << record.error().message;
    ASSERT_TRUE(record->end);
    // A checkpoint each game second, and the drive shows in them.
    ASSERT_GE(record->checkpoints.size(), 55u);
    // The drive and the coasting after it last 2 + 2 + 90/60 = 5.5 seconds, so the last five
    // checkpoints fall in them. A set drops duplicates: five entries mean that the state differed
    // at each one. The bound of 55 above also makes stepping back five from the end valid.
    std::set<std::uint64_t> driving;
    for (auto it = record->checkpoints.end() - 5; it != record->checkpoints.end(); ++it)
        driving.insert(it->hash);
    EXPECT_EQ(driving.size(), 5u);
    // Only frames that took something are written: a handful for 3,400 frames.
    EXPECT_LT(record->frames.size(), 12u);

    const GameRun replay = run_game({ "--replay", file.string(), "--log-level", "info" });
    EXPECT_EQ(replay.status, 0) << replay.output;
    EXPECT_THAT(replay.output, HasSubstr("the same state as recorded"));

    // The next start replaces it.
    GameProcess again({}, dir.path);
    again.request(R"({"op":"step","frames":3})");
    again.request(R"({"op":"quit"})");
    EXPECT_EQ(again.finish(), 0);
    auto next = engine::replay::Record::read(file);
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->end);
    // The short run has exactly the 3 stepped frames, which shows that the file was replaced and
    // not appended to.
    EXPECT_EQ(next->end->frame, 3);
}

TEST_F(ReplayTest, AChangedInputIsReportedAtTheFirstCheckpointThatDiffers)
{
    const fs::path file = record_academy_drive();
    auto lines = lines_of(file);
    // The second drive request, and the input it left, steer the other way.
    long long changed_frame = 0;
    int edits = 0;
    for (auto& l : lines) {
        // The steering stands in the record twice, as the request's text and as the resulting
        // input, and both are to be changed alike. The count of 2 checked after the loop catches a
        // record format in which one of the patterns no longer matches.
        const bool request = l.find(R"("op":"drive","throttle":0.6)") != std::string::npos;
        const bool input = l.find(R"("in":{"drive":[0.6)") != std::string::npos;
        if (!request && !input)
            continue;
        l.replace(l.find("-0.5"), 4, "0.5");
        // The frame number leads the line; the last edited line's number is the one kept.
        std::sscanf(l.c_str(), R"({"f":%lld)", &changed_frame);
        ++edits;
    }
    ASSERT_EQ(edits, 2);
    write_lines(dir.path / "changed.replay", lines);
    auto record = engine::replay::Record::read(dir.path / "changed.replay");
    ASSERT_TRUE(record);
    // Finds the checkpoints on either side of the change. With checkpoints at 60, 120 and 180 and
    // a change in frame 130, before is 120 and expected is 180. A checkpoint on the changed frame
    // itself already counts as expected, and 0 means that none has been found yet.
    long long expected = 0, before = 0;
    for (const auto& c : record->checkpoints) {
        if (c.frame < changed_frame)
            before = c.frame;
        else if (!expected)
            expected = c.frame;
    }

    const GameRun replay = run_game({ "--replay", (dir.path / "changed.replay").string() });
    // Three exit statuses are told apart in these tests: 0 for a matching replay, 2 for a state
    // that differs and 1 for content that is not the recording's.
    EXPECT_EQ(replay.status, 2) << replay.output;
    // The space at the end stops a shorter number from matching the start of a longer one, such as
    // 18 in 180.
    EXPECT_THAT(
        replay.output, HasSubstr("the state first differs after frame " + std::to_string(expected) + " "));
    EXPECT_THAT(replay.output, HasSubstr("it last matched after frame " + std::to_string(before)));
    EXPECT_THAT(replay.output, HasSubstr("took input or requests: " + std::to_string(changed_frame)));
}

TEST_F(ReplayTest, AChangedContentFileIsNamedAndNothingRuns)
{
    const fs::path content = dir.path / "content";
    // The test edits a content file, so it works on a copy and leaves the content directory that
    // other tests use as it is.
    fs::copy(DA_CONTENT_DIR, content, fs::copy_options::recursive);
    const fs::path file = dir.path / "level.replay";
    {
        GameProcess game({ "--content", content.string(), "--record", file.string(), "--scene", "mainMenu" },
            dir.path / "data");
        EXPECT_TRUE(ok(game.request(R"({"op":"step","frames":120})")));
        game.request(R"({"op":"quit"})");
        EXPECT_EQ(game.finish(), 0);
    }
    // The control run: the untouched copy replays, so the refusal below can only come from the
    // edit.
    EXPECT_EQ(run_game({ "--replay", file.string(), "--content", content.string() }).status, 0);

    // The temporary stream is closed at the end of the statement, so the added text is in the file
    // before the replay starts. The recording started in mainMenu, yet a change to another scene's
    // file must be noticed too.
    std::ofstream(content / "scenes/driving_academy.json", std::ios::app) << "\n// a later edit\n";
    const GameRun replay = run_game({ "--replay", file.string(), "--content", content.string() });
    EXPECT_EQ(replay.status, 1) << replay.output;
    EXPECT_THAT(replay.output, HasSubstr("is not the recording's: changed scenes/driving_academy.json"));
    EXPECT_THAT(replay.output, ::testing::Not(HasSubstr("loaded")));
}

TEST_F(ReplayTest, ARecordCutShortByACrashReplaysToWhereItStopped)
{
    const fs::path file = record_academy_drive();
    auto lines = lines_of(file);
    ASSERT_THAT(lines.back(), HasSubstr(R"("end":true)"));
    lines.pop_back();
    // The end mark is gone and the line before it is cut in half; the join below adds no newline
    // after it, so the file stops in the middle of a record line.
    lines.back().resize(lines.back().size() / 2); // the write the crash interrupted
    std::ofstream(dir.path / "cut.replay", std::ios::binary) << fmt::format("{}", fmt::join(lines, "\n"));

    const GameRun replay
        = run_game({ "--replay", (dir.path / "cut.replay").string(), "--log-level", "info" });
    // A missing end mark is mentioned but is no failure: what was recorded in full still has to
    // match.
    EXPECT_EQ(replay.status, 0) << replay.output;
    EXPECT_THAT(replay.output, HasSubstr("without an end mark"));
}

// The game composed in this process, its input filled between frames as a
// window's devices fill it: a finger on the on-screen accelerator at uneven
// frame times, a time-scale change. The executable replays the record.
TEST_F(ReplayTest, DeviceInputAtUnevenFrameTimesReplays)
{
    engine::log::set_stderr_level(spdlog::level::off);
    const fs::path file = dir.path / "device.replay";
    // Declared outside the block because the game is destroyed at its end, before the executable
    // opens the record.
    double speed = 0;
    {
        app::Options o;
        o.headless = true;
        o.memory_store = true;
        o.content_dir = DA_CONTENT_DIR;
        o.scene = "mainMenu";
        o.record_file = file;
        auto created = app::App::create(o);
        ASSERT_TRUE(created) << created.error().message;
        app::App& game = **created;
        engine::World& world = game.world();
        // Sends a request straight to the protocol, without a pipe, and returns a copy of the
        // parsed answer. An answer that does not parse fails the test and gives an empty Node.
        auto ask = [&](const std::string& line) {
            auto n = engine::content::parse(game.protocol().handle(line), "answer");
            EXPECT_TRUE(n && n->find("ok")->as_bool()) << line;
            return n ? *n : Node();
        };
        const double dts[] = { 1.0 / 60, 1.0 / 45, 0.0123, 1.0 / 90, 0.05 };
        // The counter lives outside the lambda, so the pattern of frame times runs on from call to
        // call: the first 3 frames take entries 0 to 2, the next 2 take entries 3 and 4, and the
        // 40 with the finger down begin at entry 0 again.
        std::size_t next = 0;
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i)
                game.frame(dts[next++ % std::size(dts)]);
        };
        ask(R"({"op":"store_set","key":"mode","type":"int","value":1})");
        ask(R"({"op":"store_set","key":"level_no","type":"int","value":1})");
        ask(R"({"op":"load","name":"DrivingAcademy"})");
        frames(3);
        ask(R"({"op":"click","path":"Canvas/start_panel/StartButton"})");
        frames(2);
        ask(R"({"op":"kit","input":true})");
        const Node pedal = ask(R"({"op":"find","path":"ControlsCanvas/Accelerate"})");
        const Node* rect = pedal.find("rect");
        ASSERT_NE(rect, nullptr);
        // The centre of the pedal's rectangle, position plus half the size, so that the small move
        // later on starts from well inside it.
        const engine::Vec2 at(
            static_cast<float>(rect->find("x")->as_number() + rect->find("w")->as_number() / 2),
            static_cast<float>(rect->find("y")->as_number() + rect->find("h")->as_number() / 2));

        auto& in = world.input();
        // A finger is described twice, as a touch and as a pointer event, and both must agree on
        // id 3 and the position. The touch entry is edited in place from here on, while each
        // change adds a new pointer event.
        in.touches.push_back({ 3, at, engine::Vec2(0), engine::TouchPhase::Began });
        in.pointer_events.push_back({ engine::PointerEvent::Kind::Press, 3, at });
        frames(40);
        in.touches[0].position += engine::Vec2(1.5f, -0.5f);
        // The delta repeats what was just added to the position.
        in.touches[0].delta = engine::Vec2(1.5f, -0.5f);
        in.touches[0].phase = engine::TouchPhase::Moved;
        in.pointer_events.push_back({ engine::PointerEvent::Kind::Move, 3, in.touches[0].position });
        frames(1);
        // Set on the world directly and not by a request, so the record has to pick the change up
        // by itself for the replay to match.
        world.set_time_scale(0.5f);
        frames(60);
        in.touches[0].phase = engine::TouchPhase::Ended;
        in.pointer_events.push_back({ engine::PointerEvent::Kind::Release, 3, in.touches[0].position });
        frames(30);
        // Read 30 frames after the finger was lifted, while the bus still rolls.
        speed = ask(R"({"op":"kit"})").find("speed_kmh")->as_number();
    }
    // Without this check a touch that missed the pedal would go unnoticed, since a standing bus
    // replays just as well.
    EXPECT_GT(speed, 0) << "the finger on the accelerator moved nothing";
    const GameRun replay = run_game({ "--replay", file.string() });
    EXPECT_EQ(replay.status, 0) << replay.output;
}

} // namespace

// Automation's finger drags replay from their requests: the orbit camera
// and the turntable of the camera test scene end where they were recorded.
TEST_F(ReplayTest, FingerDragsReplayToTheSameHashes)
{
    std::string before, after;
    {
        GameProcess game({ "--scene", "camera_test" }, dir.path);
        const auto step = [&](const std::string& line) {
            const std::string answer = game.request(line);
            EXPECT_TRUE(ok(answer)) << line << " -> " << answer;
            return answer;
        };
        step(R"({"op":"step","frames":30})");
        before = step(R"({"op":"find","path":"Orbit Camera"})");
        // The first drag bends through a point on its way, the second is a straight 400 pixels
        // sideways, and each has its own finger id.
        step(R"({"op":"drag","from":[900,360],"via":[[1000,300]],"to":[1100,400],"frames":20,"id":4})");
        step(R"({"op":"step","frames":7})");
        step(R"({"op":"drag","from":[200,500],"to":[600,500],"frames":10,"id":5})");
        // At 60 frames a second these are 2.5 seconds, enough for checkpoints, one each game
        // second, to fall after the drags.
        step(R"({"op":"step","frames":150})");
        after = step(R"({"op":"find","path":"Orbit Camera"})");
        step(R"({"op":"quit"})");
        EXPECT_EQ(game.finish(), 0);
    }
    // Only the camera is compared here; the rest of the scene is covered by the replay's state
    // hashes. An unmoved camera would make their match say little about drags.
    EXPECT_NE(before, after) << "the drag turned nothing";
    const GameRun replay = run_game({ "--replay", (dir.path / "last-run.replay").string() });
    EXPECT_EQ(replay.status, 0) << replay.output;
    EXPECT_THAT(replay.output, HasSubstr("the same state as recorded"));
}
