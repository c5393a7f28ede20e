// Automation's finger drags in the composed game: what each frame's input
// holds while a drag plays (the press, the movement along its points, the
// release), two fingers at once, a drag that presses a button as a finger
// does, and the requests it refuses.
#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "platform/ui/event_system.h"

namespace {

using engine::TouchPhase;
using engine::Vec2;
using engine::content::Node;
using ::testing::HasSubstr;

// Keeps the touches each frame's behaviours saw.
class TouchLog final : public engine::Behaviour {
public:
    std::vector<std::vector<engine::Touch>> frames;
    static void reflect(engine::ClassBuilder<TouchLog>&) { }

private:
    void on_frame() override { frames.push_back(world().input().touches); }
};

class Drag : public game_test::GameWorld {
protected:
    Drag()
    {
        static const bool once = (engine::registry().add<TouchLog>("TouchLog"), true);
        (void)once;
        load("ui_test");
        log = &world.create_object("touch log").add_component<TouchLog>();
        frames(1);
        log->frames.clear();
    }

    std::string ask(const std::string& line) { return app->protocol().handle(line); }
    // The touch with that id in a frame's list, if any.
    static const engine::Touch* touch(const std::vector<engine::Touch>& list, long long id)
    {
        for (const auto& t : list)
            if (t.id == id)
                return &t;
        return nullptr;
    }

    TouchLog* log = nullptr;
};

TEST_F(Drag, AFingerPressesMovesAlongItsPointsAndLiftsOneFrameEach)
{
    // 4 frames along a path of two legs of 100 px: 50 px a frame.
    const std::string a
        = ask(R"({"op":"drag","from":[100,100],"via":[[200,100]],"to":[200,200],"frames":4,"id":3})");
    EXPECT_THAT(a, HasSubstr(R"("frames":6)")) << a; // the press, four moves, the release
    EXPECT_THAT(
        ask(R"({"op":"drag","from":[0,0],"to":[1,1],"id":3})"), HasSubstr("finger 3 is still dragging"));

    struct Expect {
        Vec2 at, delta;
        TouchPhase phase;
    };
    const Expect expected[] = {
        { { 100, 100 }, { 0, 0 }, TouchPhase::Began },
        { { 150, 100 }, { 50, 0 }, TouchPhase::Moved },
        { { 200, 100 }, { 50, 0 }, TouchPhase::Moved },
        { { 200, 150 }, { 0, 50 }, TouchPhase::Moved },
        { { 200, 200 }, { 0, 50 }, TouchPhase::Moved },
        { { 200, 200 }, { 0, 0 }, TouchPhase::Ended },
    };
    frames(7);
    ASSERT_EQ(log->frames.size(), 7u);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const engine::Touch* t = touch(log->frames[i], 3);
        ASSERT_NE(t, nullptr) << "frame " << i;
        EXPECT_EQ(t->position, expected[i].at) << "frame " << i;
        EXPECT_EQ(t->delta, expected[i].delta) << "frame " << i;
        EXPECT_EQ(t->phase, expected[i].phase) << "frame " << i;
    }
    EXPECT_TRUE(log->frames[6].empty()); // lifted: gone from the list
    EXPECT_THAT(ask(R"({"op":"drag","from":[0,0],"to":[1,1],"id":3})"), HasSubstr(R"("ok":true)"));
}

TEST_F(Drag, TwoFingersDragAtOnceAndAFingerSlidingOnAButtonClicksIt)
{
    ASSERT_THAT(ask(R"({"op":"drag","from":[100,300],"to":[300,300],"frames":2,"id":1})"), HasSubstr("true"));
    ASSERT_THAT(ask(R"({"op":"drag","from":[900,300],"to":[700,300],"frames":2,"id":2})"), HasSubstr("true"));
    frames(4);
    ASSERT_EQ(log->frames[2].size(), 2u);
    EXPECT_EQ(touch(log->frames[2], 1)->position, Vec2(300, 300));
    EXPECT_EQ(touch(log->frames[2], 2)->position, Vec2(700, 300));
    EXPECT_EQ(touch(log->frames[3], 2)->phase, TouchPhase::Ended);
    EXPECT_TRUE(world.input().touches.empty());

    // A finger that goes down on the name entry and comes up on it after
    // sliding a little clicks it: the entry takes the keyboard.
    const Node found = *engine::content::parse(ask(R"({"op":"find","path":"Canvas/name"})"), "answer");
    const Node& r = *found.find("rect");
    const double x = r.find("x")->as_number() + r.find("w")->as_number() / 2;
    const double y = r.find("y")->as_number() + r.find("h")->as_number() / 2;
    ASSERT_THAT(
        ask(fmt::format(R"({{"op":"drag","from":[{},{}],"to":[{},{}],"frames":3}})", x - 20, y, x + 20, y)),
        HasSubstr("true"));
    auto* events = world.get<engine::ui::EventSystem>();
    frames(4);
    EXPECT_EQ(events->focused(), nullptr); // still held
    frames(1);
    EXPECT_EQ(events->focused(), &component<engine::ui::InputField>("Canvas/name"));
}

struct Refusal {
    const char* name;
    const char* request;
    const char* error;
};

void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class DragRefusals : public Drag, public ::testing::WithParamInterface<Refusal> { };

TEST_P(DragRefusals, AreAnsweredWithTheFieldAndChangeNothing)
{
    const Refusal& r = GetParam();
    const std::string a = ask(r.request);
    EXPECT_THAT(a, HasSubstr(R"("ok":false)"));
    EXPECT_THAT(a, HasSubstr(r.error)) << a;
    frames(3);
    EXPECT_TRUE(world.input().touches.empty());
}

INSTANTIATE_TEST_SUITE_P(Requests, DragRefusals,
    ::testing::Values(Refusal { "no_from", R"({"op":"drag","to":[1,1]})", R"(\"from\" is missing)" },
        Refusal { "no_to", R"({"op":"drag","from":[1,1]})", R"(\"to\" is missing)" },
        Refusal { "from_text", R"({"op":"drag","from":"here","to":[1,1]})", "expected [x, y]" },
        Refusal { "from_three", R"({"op":"drag","from":[1,2,3],"to":[1,1]})", "got 3 items" },
        Refusal {
            "to_not_numbers", R"({"op":"drag","from":[1,1],"to":[1,"y"]})", R"(\"to\": expected a number)" },
        Refusal { "via_not_a_list", R"({"op":"drag","from":[1,1],"via":[1,2],"to":[1,1]})",
            R"(\"via\": expected [x, y])" },
        Refusal { "via_object", R"({"op":"drag","from":[1,1],"via":{},"to":[1,1]})", "at most 1000" },
        Refusal { "no_frames", R"({"op":"drag","from":[1,1],"to":[2,2],"frames":0})", "from 1 to 100000" },
        Refusal {
            "fraction_frames", R"({"op":"drag","from":[1,1],"to":[2,2],"frames":2.5})", "whole number" },
        Refusal {
            "negative_id", R"({"op":"drag","from":[1,1],"to":[2,2],"id":-1})", "from 0 to 2147483647" }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
