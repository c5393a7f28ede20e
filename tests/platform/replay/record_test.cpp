// The record's pieces: input deltas that rebuild every frame's input exactly
// from only what changed, the reader's handling of a record a crash cut
// short, and content identity file by file.
#include <fstream>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/replay/record.h"

namespace {

using ::testing::HasSubstr;
using namespace engine;
using replay::Node;

// Field by field, exactly: what the game reads in a frame.
void expect_same(const InputState& a, const InputState& b, int frame)
{
    // Puts the frame number into every failure reported below, since the same comparison runs for
    // eight frames.
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    EXPECT_EQ(a.screen_size, b.screen_size);
    EXPECT_EQ(a.ui_scale, b.ui_scale);
    // The sizes are asserted because the loop indexes b by the length of a. A fatal failure here
    // returns from this helper only; the frame loop of the calling test goes on.
    ASSERT_EQ(a.touches.size(), b.touches.size());
    for (std::size_t i = 0; i < a.touches.size(); ++i) {
        EXPECT_EQ(a.touches[i].id, b.touches[i].id);
        EXPECT_EQ(a.touches[i].position, b.touches[i].position);
        EXPECT_EQ(a.touches[i].delta, b.touches[i].delta);
        EXPECT_EQ(a.touches[i].phase, b.touches[i].phase);
    }
    EXPECT_EQ(a.mouse_position, b.mouse_position);
    EXPECT_EQ(a.mouse_down, b.mouse_down);
    ASSERT_EQ(a.pointer_events.size(), b.pointer_events.size());
    for (std::size_t i = 0; i < a.pointer_events.size(); ++i) {
        EXPECT_EQ(a.pointer_events[i].kind, b.pointer_events[i].kind);
        EXPECT_EQ(a.pointer_events[i].pointer, b.pointer_events[i].pointer);
        EXPECT_EQ(a.pointer_events[i].position, b.pointer_events[i].position);
    }
    EXPECT_EQ(a.keys_down, b.keys_down);
    EXPECT_EQ(a.keys_pressed, b.keys_pressed);
    EXPECT_EQ(a.keys_released, b.keys_released);
    EXPECT_EQ(a.acceleration, b.acceleration);
    EXPECT_EQ(a.gamepad.throttle, b.gamepad.throttle);
    EXPECT_EQ(a.gamepad.steer, b.gamepad.steer);
    EXPECT_EQ(a.gamepad.handbrake, b.gamepad.handbrake);
    // Once this assert holds, testing a alone is enough to dereference both optionals.
    ASSERT_EQ(a.drive_override.has_value(), b.drive_override.has_value());
    if (a.drive_override) {
        EXPECT_EQ(a.drive_override->brake, b.drive_override->brake);
    }
    EXPECT_EQ(a.text_input, b.text_input);
}

// Frames as a window's devices deliver them, each a change on top of the
// previous frame after its edges are spent (what InputState::begin_frame
// does in the platform). Values that need every bit of a float on purpose.
using Step = void (*)(InputState&);
// The order matters: each step edits the state left by the ones before it, so frame 3 can index
// touches[0] because frame 1 pushed it. The test's list of written frames refers to positions in
// this array, so inserting a step shifts those numbers.
const Step kFrames[] = {
    [](InputState& in) {
        in.screen_size = { 2532, 1170 };
    },
    [](InputState& in) {
        in.touches.push_back({ 7, { 100.1f, 200.7f }, { 0, 0 }, TouchPhase::Began });
        in.pointer_events.push_back({ PointerEvent::Kind::Press, 7, { 100.1f, 200.7f } });
    },
    [](InputState&) {}, // the finger rests: stationary, nothing to write
    [](InputState& in) {
        // Floats near 200 lie about 1.5e-5 apart, so adding -1.0e-7 leaves position.y unchanged
        // while delta.y still holds -1.0e-7. A delta recomputed from two positions would therefore
        // not match.
        in.touches[0].position += Vec2(0.3333333f, -1.0e-7f);
        in.touches[0].delta = Vec2(0.3333333f, -1.0e-7f);
        in.touches[0].phase = TouchPhase::Moved;
        in.pointer_events.push_back({ PointerEvent::Kind::Move, 7, in.touches[0].position });
        in.keys_down.insert("left");
        in.keys_pressed.insert("left");
        in.text_input = "é";
    },
    [](InputState& in) {
        in.touches[0].phase = TouchPhase::Ended;
        in.pointer_events.push_back({ PointerEvent::Kind::Release, 7, in.touches[0].position });
        in.acceleration = { 0.1f, -0.98f, 0.05f };
        in.gamepad = { 0.75f, 0, -0.125f, true };
    },
    [](InputState& in) {
        in.keys_down.erase("left");
        in.keys_released.insert("left");
        in.drive_override = DriveAxes { 1, 0.25f, 0.3f, false };
        in.mouse_position = { 640, 360 };
        in.mouse_down = true;
        in.pointer_events.push_back({ PointerEvent::Kind::Press, -1, { 640, 360 } });
    },
    [](InputState& in) {
        // Going from a value to none is a change as well. If the delta left it out, the played
        // state would keep the override of frame 5 and fail the has_value check.
        in.drive_override.reset();
        // One third has no finite decimal form, so the text must carry enough digits to read back
        // as the same float.
        in.ui_scale = 1.0f / 3.0f;
    },
    [](InputState&) {},
};

// Three states run side by side: live is edited by the steps, base is what the next delta is
// measured against, and played is rebuilt from the written text alone.
TEST(InputDeltas, RebuildEveryFrameExactlyAndWriteNothingForQuietFrames)
{
    InputState live, base, played;
    std::vector<std::size_t> written;
    for (std::size_t i = 0; i < std::size(kFrames); ++i) {
        live.begin_frame();
        kFrames[i](live);
        // What the recorder writes: the change from the last written state.
        base.begin_frame();
        // Both sides have been through begin_frame, so what it changes by itself cancels out and
        // needs no writing. That is why the resting finger of frame 2 gives an empty delta.
        const Node delta = replay::encode_input(base, live);
        if (!delta.members().empty())
            base = live;
        // What the player rebuilds from the line, after a trip through text.
        auto line = content::parse(content::write(delta), "line");
        ASSERT_TRUE(line) << line.error().message;
        played.begin_frame();
        // An empty delta is applied too: on quiet frames played has to arrive at the live state
        // through begin_frame alone.
        ASSERT_TRUE(replay::apply_input(played, *line));
        expect_same(live, played, static_cast<int>(i));
        if (!delta.members().empty())
            written.push_back(i);
    }
    // The resting finger and the last idle frame cost nothing.
    EXPECT_THAT(written, ::testing::ElementsAre(0, 1, 3, 4, 5, 6));
}

TEST(InputDeltas, AFieldThatCannotBeReadIsNamed)
{
    InputState in;
    auto bad = content::parse(R"({"touches":[[1,2,3]]})", "line");
    // The text is valid JSON, so parsing succeeds and the error about the three-number touch has
    // to come from apply_input.
    ASSERT_TRUE(bad);
    auto r = replay::apply_input(in, *bad);
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().message, HasSubstr("touches"));
}

// Removes its directory when it goes out of scope, which also covers a test that leaves early
// through an ASSERT.
struct TempDir {
    TempDir()
    {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("da_replay_test_" + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    void write(const std::string& name, const std::string& text) const
    {
        // Names may hold a subdirectory, such as scenes/a.json, and an ofstream does not create
        // directories.
        std::filesystem::create_directories((path / name).parent_path());
        // Binary mode keeps the bytes as given on every platform. The temporary stream closes at
        // the end of the statement, so the file is complete before a test reads it, and writing a
        // name again replaces its content.
        std::ofstream(path / name, std::ios::binary) << text;
    }
    std::filesystem::path path;
};

constexpr const char* kHeader = R"({"replay":1,"seed":7,"content":{},"store":[["coins","int",300]]})";

TEST(RecordReader, ALastLineCutShortByACrashIsDroppedAndTheRestIsKept)
{
    TempDir dir;
    dir.write("cut.replay",
        std::string(kHeader) + "\n" + R"({"f":1,"dt":0.02,"scale":1.0})" + "\n"
            + R"({"f":60,"t":1.0,"hash":"00000000000000ff"})" + "\n" + R"({"f":61,"in":{"ptr":[[0,)");
    auto r = replay::Record::read(dir.path / "cut.replay");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->header.seed, 7u);
    ASSERT_EQ(r->header.store.size(), 1u);
    EXPECT_EQ(std::get<int>(r->header.store[0].second), 300);
    // Only f 1 counts as a frame: the line for f 60 carries a hash and becomes a checkpoint, and f
    // 61 is the torn line.
    ASSERT_EQ(r->frames.size(), 1u);
    EXPECT_EQ(r->frames[0].dt, 0.02);
    ASSERT_EQ(r->checkpoints.size(), 1u);
    // The hash text is hexadecimal, so 00000000000000ff reads as 255.
    EXPECT_EQ(r->checkpoints[0].hash, 0xffu);
    EXPECT_FALSE(r->end);
    // The checkpoint at 60 sets the last frame even though the last kept frame line is 1; the
    // dropped 61 does not count.
    EXPECT_EQ(r->last_frame(), 60);
}

// The faulty line is followed by a good one, so it cannot pass for a torn tail. Numbering starts
// at 1 with the header, which makes the first frame line number 2.
TEST(RecordReader, ABadLineInsideTheRecordIsAnErrorWithItsNumber)
{
    TempDir dir;
    dir.write("bad.replay",
        std::string(kHeader) + "\n" + R"({"f":1,"dt":"fast"})" + "\n" + R"({"f":2,"scale":1.0})" + "\n");
    auto r = replay::Record::read(dir.path / "bad.replay");
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().message, HasSubstr("bad.replay line 2"));
}

TEST(ContentIdentity, NamesEachChangedMissingAndAddedFile)
{
    TempDir dir;
    dir.write("build.json", "{}");
    dir.write("scenes/a.json", "{}");
    dir.write("scenes/b.json", "{}");
    auto before = replay::hash_content(dir.path);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->size(), 3u);
    EXPECT_EQ(replay::compare_content(*before, *before), "");

    // Still an empty object as JSON but one byte longer, so the comparison must go by the bytes
    // and not by the parsed value.
    dir.write("scenes/a.json", "{ }");
    std::filesystem::remove(dir.path / "scenes/b.json");
    dir.write("templates/c.json", "{}");
    auto after = replay::hash_content(dir.path);
    ASSERT_TRUE(after);
    // The untouched build.json must not appear in the text.
    EXPECT_EQ(replay::compare_content(*before, *after),
        "changed scenes/a.json; missing scenes/b.json; added templates/c.json");
}

} // namespace
