// Layout, hit-testing, pointer events and widgets, headless.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/content/scene_loader.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/icon.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_check.h"
#include "platform/ui/number_alert.h"
#include "platform/ui/steering_wheel.h"
#include "platform/ui/text.h"
#include "platform/ui/touch_area.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_pass.h"

namespace {

using namespace engine;
using namespace engine::ui;
using ::testing::HasSubstr;
using Kind = PointerEvent::Kind;

// What the widgets' bindings call.
class Clicks final : public Behaviour {
public:
    // Counts calls of hit, whichever widget made them; names keeps the arguments of named in call
    // order, so tests can check the sequence too.
    int count = 0;
    std::vector<std::string> names;

    void hit() { ++count; }
    void named(std::string n) { names.push_back(std::move(n)); }

    // Bindings look operations up by these strings, so they must match the ones used in the tests'
    // Binding values.
    static void reflect(ClassBuilder<Clicks>& c)
    {
        c.operation("hit", &Clicks::hit).operation("named", &Clicks::named);
    }
};

void register_once()
{
    // The registry is shared by the whole process while each fixture calls this from its
    // constructor, so the flag keeps the classes from being registered again for the next test.
    static bool done = false;
    if (done)
        return;
    done = true;
    register_classes(registry());
    registry().add<Clicks>("UiTestClicks");
    log::set_stderr_level(spdlog::level::off);
}

constexpr double kFrame = 1.0 / 60.0;

class UiTest : public ::testing::Test {
protected:
    UiTest()
    {
        // Registration comes first, because the bindings refer to Clicks by its registered class
        // name.
        register_once();
        world.add_system(events);
        sink = &world.create_object("Sink").add_component<Clicks>();
    }

    Object& canvas(const char* name = "Canvas", int sort_order = 0)
    {
        Object& o = world.create_object(name);
        o.add_component<Canvas>().sortOrder = sort_order;
        return o;
    }

    // A rect at fixed pixels (x, y, w, h from the top left) on a
    // 1280x720 screen, where a canvas unit is a pixel.
    static Object& place(Object& o, Vec4 px)
    {
        // Anchors and pivot all sit on the parent's top left corner, and UI y counts upwards,
        // hence the minus: px (100, 300, 200, 200) becomes position (100, -300) and size (200,
        // 200). For a nested rect the pixels count from the parent's corner, not the screen's.
        auto& r = o.add_component<UiRect>();
        r.anchorMin = r.anchorMax = r.pivot = { 0, 1 };
        r.anchoredPosition = { px.x, -px.y };
        r.sizeDelta = { px.z, px.w };
        return o;
    }

    Object& child(Object& parent, const char* name, Vec4 px)
    {
        return place(world.create_object(name, &parent), px);
    }

    // The last member is the fixed argument, left empty here because hit takes none.
    Binding hit_binding() const { return Binding { &sink->object(), "UiTestClicks", "hit", {} }; }

    // All buttons made here share one sink, so its count tells how many clicks ran but not which
    // button they came from.
    Button& button(Object& parent, const char* name, Vec4 px)
    {
        Object& o = child(parent, name, px);
        o.add_component<Image>();
        auto& b = o.add_component<Button>();
        b.onClick.push_back(hit_binding());
        return b;
    }

    // One frame with these pointer events, as the platform queues them.
    void frame(std::vector<PointerEvent> pointer = {})
    {
        // begin_frame starts the new frame's input, so the events are assigned after it and before
        // world.frame, which runs the event system over them.
        world.input().begin_frame();
        world.input().pointer_events = std::move(pointer);
        world.frame(kFrame);
    }
    void tap(Vec2 at, long long pointer = -1)
    {
        // Press and release arrive in the same frame and are handled in list order, so one call
        // makes a whole click.
        frame({ { Kind::Press, pointer, at }, { Kind::Release, pointer, at } });
    }

    // Members are destroyed in reverse order of declaration, so this has to stay above world.
    EventSystem events; // outlives the world that calls it
    World world;
    Clicks* sink = nullptr;
};

// ---- layout ----------------------------------------------------------------

struct LayoutCase {
    // One row: a canvas set to match, a rect given in canvas units with y upwards, and the
    // expected x, y, width and height in screen pixels from the top left.
    const char* name;
    Vec2 screen;
    float match;
    Vec2 anchor_min, anchor_max, pivot, position, size;
    bool in_parent; // inside a 400x200 box at the centre
    Vec4 expect;

    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class LayoutTest : public UiTest, public ::testing::WithParamInterface<LayoutCase> { };

TEST_P(LayoutTest, PlacesRectsForAnyScreen)
{
    const LayoutCase& c = GetParam();
    Object& root = canvas();
    root.get_component<Canvas>()->matchWidthOrHeight = c.match;
    Object* parent = &root;
    if (c.in_parent) {
        parent = &world.create_object("box", &root);
        // Only the size is set, so the rows with a parent also rely on a new UiRect being centred:
        // on 1280x720 the box starts at ((1280 - 400) / 2, (720 - 200) / 2) = (440, 260).
        parent->add_component<UiRect>().sizeDelta = { 400, 200 };
    }
    Object& o = world.create_object("item", parent);
    auto& r = o.add_component<UiRect>();
    r.anchorMin = c.anchor_min;
    r.anchorMax = c.anchor_max;
    r.pivot = c.pivot;
    r.anchoredPosition = c.position;
    r.sizeDelta = c.size;
    const UiLayout layout = UiLayout::build(world, c.screen);
    const UiNode* n = layout.find(o);
    // Stops the test here, as the loop below dereferences n.
    ASSERT_NE(n, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(n->rect[i], c.expect[i], 1e-3) << "component " << i;
}

// The portrait rows with match 0.5 fix how the two ratios are blended. 720 / 1280 = 0.5625 and
// 1280 / 720 = 1.778 must give a scale of 1, which is their geometric mean; a plain average would
// give 1.17 and widen the 20 px margins. For y, bottom_left_corner is 720 - 20 - 50 = 650. In
// top_right_match_width the margin of 10 and the width of 100 become 15 and 150 px, so x is 1920 -
// 15 - 150 = 1755.
INSTANTIATE_TEST_SUITE_P(Table, LayoutTest,
    ::testing::Values(LayoutCase { "centre_at_reference", { 1280, 720 }, 0.5f, { .5f, .5f }, { .5f, .5f },
                          { .5f, .5f }, { 0, 0 }, { 200, 100 }, false, { 540, 310, 200, 100 } },
        LayoutCase { "centre_at_double", { 2560, 1440 }, 0.5f, { .5f, .5f }, { .5f, .5f }, { .5f, .5f },
            { 0, 0 }, { 200, 100 }, false, { 1080, 620, 400, 200 } },
        LayoutCase { "stretch_with_margins", { 1280, 720 }, 0.5f, { 0, 0 }, { 1, 1 }, { .5f, .5f }, { 0, 0 },
            { -40, -40 }, false, { 20, 20, 1240, 680 } },
        LayoutCase { "stretch_portrait", { 720, 1280 }, 0.5f, { 0, 0 }, { 1, 1 }, { .5f, .5f }, { 0, 0 },
            { -40, -40 }, false, { 20, 20, 680, 1240 } },
        // y counts up from the bottom edge.
        LayoutCase { "bottom_left_corner", { 1280, 720 }, 0.5f, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 10, 20 },
            { 100, 50 }, false, { 10, 650, 100, 50 } },
        LayoutCase { "bottom_left_portrait", { 720, 1280 }, 0.5f, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 10, 20 },
            { 100, 50 }, false, { 10, 1210, 100, 50 } },
        LayoutCase { "top_right_corner", { 1280, 720 }, 0.5f, { 1, 1 }, { 1, 1 }, { 1, 1 }, { -10, -10 },
            { 100, 50 }, false, { 1170, 10, 100, 50 } },
        // Matching the width on a wider screen: 1920 / 1280 = 1.5 px a unit.
        LayoutCase { "top_right_match_width", { 1920, 1080 }, 0.0f, { 1, 1 }, { 1, 1 }, { 1, 1 },
            { -10, -10 }, { 100, 50 }, false, { 1755, 15, 150, 75 } },
        // Matching the height on a tall phone: 1280 / 720 px a unit.
        LayoutCase { "centre_match_height_portrait", { 720, 1280 }, 1.0f, { .5f, .5f }, { .5f, .5f },
            { .5f, .5f }, { 0, 0 }, { 180, 90 }, false, { 200, 560, 320, 160 } },
        LayoutCase { "top_strip_of_parent", { 1280, 720 }, 0.5f, { 0, 1 }, { 1, 1 }, { .5f, 1 }, { 0, 0 },
            { 0, 50 }, true, { 440, 260, 400, 50 } },
        LayoutCase { "top_strip_of_parent_double", { 2560, 1440 }, 0.5f, { 0, 1 }, { 1, 1 }, { .5f, 1 },
            { 0, 0 }, { 0, 50 }, true, { 880, 520, 800, 100 } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(UiTest, InactiveObjectsAndTheirChildrenAreNotLaidOut)
{
    Object& root = canvas();
    Object& panel = child(root, "panel", { 0, 0, 100, 100 });
    Object& inner = child(panel, "inner", { 0, 0, 10, 10 });
    // Only the panel's own flag is cleared; inner must drop out because an ancestor is inactive.
    panel.set_active(false);
    const UiLayout layout = UiLayout::build(world, { 1280, 720 });
    EXPECT_EQ(layout.find(panel), nullptr);
    EXPECT_EQ(layout.find(inner), nullptr);
    EXPECT_NE(layout.find(root), nullptr);
}

// ---- widgets' values -------------------------------------------------------

TEST(ImageFill, ClampedOnEveryWrite)
{
    Image img;
    // NAN needs its own row because every ordered comparison with it is false, so a plain min/max
    // clamp can let it through.
    for (auto [in, out] : { std::pair { 0.25f, 0.25f }, { 1.5f, 1.0f }, { -0.2f, 0.0f }, { NAN, 0.0f } }) {
        img.set_fill_amount(in);
        EXPECT_EQ(img.fill_amount(), out) << in;
    }
}

// ---- hit-testing and clicks -------------------------------------------------

TEST_F(UiTest, TheTopmostTargetTakesTheClick)
{
    // Later siblings lie on top; a higher sort order beats tree order.
    Object& low = canvas("Low", 0);
    Object& high = canvas("High", 1);
    Button& under = button(low, "under", { 100, 100, 200, 100 });
    Button& over = button(low, "over", { 150, 100, 200, 100 });
    Button& top = button(high, "top", { 300, 100, 100, 100 });
    (void)under;

    // x = 120 lies on "under" alone, since "over" starts at 150. The next point, x = 200, lies on
    // both, and x = 320 lies on "over" (150 to 350) and "top" (300 to 400).
    tap({ 120, 150 });
    EXPECT_EQ(sink->count, 1);
    const auto r1
        = events.dispatch(world, { { Kind::Press, -1, { 200, 150 } }, { Kind::Release, -1, { 200, 150 } } });
    // dispatch returns one result per event in the order given, so [0] is the press and [1] the
    // release. It runs the bindings itself, which is why the count reaches 3 with a single tap
    // through a frame.
    EXPECT_EQ(r1[0].target.get(), &over);
    EXPECT_TRUE(r1[1].clicked);
    const auto r2
        = events.dispatch(world, { { Kind::Press, -1, { 320, 150 } }, { Kind::Release, -1, { 320, 150 } } });
    EXPECT_EQ(r2[0].target.get(), &top);
    EXPECT_EQ(sink->count, 3);
}

TEST_F(UiTest, APanelOnTopBlocksButALabelPassesToItsButton)
{
    Object& root = canvas();
    Button& b = button(root, "play", { 100, 100, 200, 100 });
    // The label covers its whole button, so the tap point always lies on both and only
    // raycastTarget decides which is hit first.
    Object& label = child(b.object(), "label", { 0, 0, 200, 100 });
    label.add_component<Text>().text = "Play";
    tap({ 150, 150 });
    EXPECT_EQ(sink->count, 1) << "a label is no raycast target";
    label.get_component<Text>()->raycastTarget = true;
    tap({ 150, 150 });
    EXPECT_EQ(sink->count, 2) << "a raycast label hands the press to its button";

    // The panel is a later sibling of the button and covers it. It is hit but has nothing that
    // handles a press, and being no ancestor of the button it does not pass the press on.
    Object& panel = child(root, "panel", { 0, 0, 400, 400 });
    panel.add_component<Image>();
    const auto r
        = events.dispatch(world, { { Kind::Press, -1, { 150, 150 } }, { Kind::Release, -1, { 150, 150 } } });
    EXPECT_EQ(r[0].hit.get(), &panel);
    EXPECT_FALSE(r[0].delivered);
    EXPECT_EQ(sink->count, 2);
    // With raycastTarget off the panel is still drawn on top, but the press falls through to the
    // button below.
    panel.get_component<Image>()->raycastTarget = false;
    tap({ 150, 150 });
    EXPECT_EQ(sink->count, 3);
}

// A sequence of pointer events, all queued in one frame, and the number of clicks it must cause on
// both buttons together.
struct PressCase {
    const char* name;
    std::vector<PointerEvent> events;
    int clicks;

    friend void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }
};

class ClickTest : public UiTest, public ::testing::WithParamInterface<PressCase> { };

// Buttons A at x 0..100 and B at x 200..300, y 0..100.
TEST_P(ClickTest, AClickIsPressAndReleaseOnTheSameButton)
{
    Object& root = canvas();
    button(root, "A", { 0, 0, 100, 100 });
    button(root, "B", { 200, 0, 100, 100 });
    frame(GetParam().events);
    frame();
    frame(); // events are not run again on later frames
    EXPECT_EQ(sink->count, GetParam().clicks);
}

// x = 50 is on A, 250 on B and 150 in the gap between them. A click needs the same pointer to
// press and release over the same button; where it goes in between does not matter. The two-finger
// row releases in the opposite order to the presses, so each pointer has to remember its own
// button.
INSTANTIATE_TEST_SUITE_P(Table, ClickTest,
    ::testing::Values(PressCase { "tap_counts_once",
                          { { Kind::Press, 3, { 50, 50 } }, { Kind::Release, 3, { 50, 50 } } }, 1 },
        PressCase {
            "press_a_release_b", { { Kind::Press, -1, { 50, 50 } }, { Kind::Release, -1, { 250, 50 } } }, 0 },
        PressCase { "press_outside_release_a",
            { { Kind::Press, -1, { 150, 50 } }, { Kind::Release, -1, { 50, 50 } } }, 0 },
        PressCase { "wander_off_and_back",
            { { Kind::Press, -1, { 50, 50 } }, { Kind::Move, -1, { 250, 50 } },
                { Kind::Move, -1, { 60, 50 } }, { Kind::Release, -1, { 60, 50 } } },
            1 },
        PressCase { "cancelled", { { Kind::Press, -1, { 50, 50 } }, { Kind::Cancel, -1, { 50, 50 } } }, 0 },
        PressCase { "release_by_another_pointer",
            { { Kind::Press, 1, { 50, 50 } }, { Kind::Release, 2, { 50, 50 } } }, 0 },
        PressCase { "two_fingers_two_buttons",
            { { Kind::Press, 1, { 50, 50 } }, { Kind::Press, 2, { 250, 50 } },
                { Kind::Release, 2, { 250, 50 } }, { Kind::Release, 1, { 50, 50 } } },
            2 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(UiTest, NonInteractableAndInactiveGetNothing)
{
    Object& root = canvas();
    Button& below = button(root, "below", { 0, 0, 100, 100 });
    // Same rect as "below" but created later, so it lies on top and is the one hit.
    Button& b = button(root, "b", { 0, 0, 100, 100 });
    b.interactable = false;
    tap({ 50, 50 });
    EXPECT_EQ(sink->count, 0) << "a non-interactable button still covers what lies below";
    EXPECT_FALSE(b.is_pressed());

    b.object().set_active(false);
    tap({ 50, 50 });
    EXPECT_EQ(sink->count, 1) << "an inactive button is not there at all";
    // With both buttons inactive nothing is left under the pointer, so the count stays as it was.
    below.object().set_active(false);
    tap({ 50, 50 });
    EXPECT_EQ(sink->count, 1);

    // Made non-interactable while held: the release clicks nothing.
    below.object().set_active(true);
    // The press gets a frame of its own so that the flag can change while the button is held. The
    // later release must still clear the pressed state, although it does not click.
    frame({ { Kind::Press, -1, { 50, 50 } } });
    EXPECT_TRUE(below.is_pressed());
    below.interactable = false;
    frame({ { Kind::Release, -1, { 50, 50 } } });
    EXPECT_EQ(sink->count, 1);
    EXPECT_FALSE(below.is_pressed());
}

TEST_F(UiTest, EachFingerHoldsItsOwnTouchArea)
{
    Object& root = canvas();
    // The bindings carry a fixed argument such as "gas down", so one list in the sink records
    // which area fired, which way, and in what order.
    auto area = [&](const char* name, Vec4 px) -> TouchArea& {
        auto& t = child(root, name, px).add_component<TouchArea>();
        t.onDown.push_back(
            Binding { &sink->object(), "UiTestClicks", "named", Arg(std::string(name) + " down") });
        t.onUp.push_back(
            Binding { &sink->object(), "UiTestClicks", "named", Arg(std::string(name) + " up") });
        return t;
    };
    // Gas covers x 1100 to 1200 and brake x 950 to 1050, both from y 500 to 700, so pointer 7
    // lands on gas and pointer 8 on brake.
    TouchArea& gas = area("gas", { 1100, 500, 100, 200 });
    TouchArea& brake = area("brake", { 950, 500, 100, 200 });

    frame({ { Kind::Press, 7, { 1150, 600 } }, { Kind::Press, 8, { 1000, 600 } } });
    EXPECT_TRUE(gas.is_pressed());
    EXPECT_TRUE(brake.is_pressed());
    // Sliding off keeps it held; a second finger on it adds no second onDown.
    frame({ { Kind::Move, 7, { 600, 300 } }, { Kind::Press, 9, { 1150, 650 } } });
    // Pointer 7 lifts far outside the area. It still counts as one of the fingers on gas, but
    // pointer 9 remains.
    frame({ { Kind::Release, 7, { 600, 300 } } });
    EXPECT_TRUE(gas.is_pressed()) << "finger 9 still holds it";
    frame({ { Kind::Release, 8, { 1000, 600 } } });
    EXPECT_FALSE(brake.is_pressed());
    frame({ { Kind::Release, 9, { 1150, 650 } } });
    EXPECT_FALSE(gas.is_pressed());
    // onDown runs for the first finger and onUp for the last one, so gas appears once each way
    // despite its two fingers.
    EXPECT_THAT(sink->names, ::testing::ElementsAre("gas down", "brake down", "brake up", "gas up"));
}

TEST_F(UiTest, SteeringWheelTurnsWithTheDragAndSpringsBack)
{
    Object& root = canvas();
    Object& o = child(root, "wheel", { 100, 300, 200, 200 });
    o.get_component<UiRect>()->pivot = { 0.5f, 0.5f }; // turns about its centre, (200, 400)
    // anchoredPosition places the pivot. With the pivot moved from the corner to the centre, the
    // position has to move by half the size as well to leave the rect where it was, at x 100 to
    // 300 and y 300 to 500.
    o.get_component<UiRect>()->anchoredPosition = { 200, -400 };
    auto& wheel = o.add_component<SteeringWheel>();
    wheel.maxAngle = 180;
    wheel.releaseSpeed = 60; // one degree a frame
    Object& knob = child(o, "knob", { 180, 0, 20, 20 }); // right of the centre, at the top edge
    (void)knob;

    // A quarter turn clockwise: from the right side to below the centre.
    frame({ { Kind::Press, 1, { 290, 400 } }, { Kind::Move, 1, { 200, 490 } } });
    // The pointer went from 90 px right of the centre to 90 px below it. Screen y grows downwards,
    // so that is +90 degrees, and the value is the angle over maxAngle: 90 / 180 = 0.5.
    EXPECT_NEAR(wheel.angle(), 90, 1e-3);
    EXPECT_NEAR(wheel.value(), 0.5f, 1e-4);
    // On past the left side: the short way round, then stopped at the limit.
    frame({ { Kind::Move, 1, { 110, 410 } }, { Kind::Move, 1, { 110, 390 } },
        { Kind::Move, 1, { 200, 310 } } });
    // Between (110, 410) and (110, 390) the pointer's direction jumps from about 173.7 to -173.7
    // degrees. Taken raw that is a turn of -347; the short way is +12.7, which passes 180 and is
    // held there, and the last move adds nothing more.
    EXPECT_NEAR(wheel.angle(), 180, 1e-3);
    EXPECT_NEAR(o.get_component<UiRect>()->rotation, 180, 1e-3);
    const UiLayout turned = UiLayout::build(world, { 1280, 720 });
    // The knob's centre starts at (290, 310), which is (+90, -90) from the pivot. Half a turn
    // makes that (-90, +90), so it ends at (110, 490).
    const Vec4 k = turned.find(knob)->rect;
    EXPECT_NEAR(k.x + k.z / 2, 200 - 90, 1e-2) << "children turn about the wheel's pivot";
    EXPECT_NEAR(k.y + k.w / 2, 400 + 90, 1e-2);

    frame({ { Kind::Release, 1, { 200, 310 } } });
    const float after_release = wheel.angle();
    // The spring already works in the frame of the release: 60 degrees a second over 1/60 s takes
    // off one degree.
    EXPECT_NEAR(after_release, 179, 1e-3);
    for (int i = 0; i < 100; ++i)
        frame();
    EXPECT_NEAR(wheel.angle(), 79, 1e-2);
    for (int i = 0; i < 100; ++i)
        frame();
    // Reaching zero takes 79 of these 100 frames and the others must leave it there. The exact
    // comparison would catch a wheel that keeps stepping to and fro around the centre.
    EXPECT_EQ(wheel.angle(), 0.0f) << "stops at the centre, no overshoot";
}

TEST_F(UiTest, InputFieldTakesTypingUntilEnter)
{
    Object& root = canvas();
    Object& o = child(root, "name", { 0, 0, 300, 60 });
    o.add_component<Image>();
    auto& field = o.add_component<InputField>();
    auto& shown = child(o, "text", { 0, 0, 300, 60 }).add_component<Text>();
    field.textComponent = shown;
    field.characterLimit = 5;
    // With no fixed argument in the binding, named receives the field's text when the edit ends.
    field.onEndEdit.push_back(Binding { &sink->object(), "UiTestClicks", "named", {} });
    child(root, "elsewhere", { 600, 0, 100, 100 }).add_component<Image>();

    // Does what frame does, but for typed text and key names in place of pointer events.
    auto keys = [&](std::string text, std::vector<std::string> pressed) {
        world.input().begin_frame();
        world.input().text_input = std::move(text);
        for (auto& k : pressed)
            world.input().keys_pressed.insert(k);
        world.frame(kFrame);
    };
    keys("ignored", {});
    EXPECT_EQ(field.text(), "") << "not focused yet";
    tap({ 10, 10 });
    ASSERT_TRUE(field.is_focused());
    // "Zoë" is three characters in four bytes, so backspace must remove both bytes of the ë to
    // leave "Zo". Of "abcd" the first three then fit the limit of 5 and the d is dropped.
    keys("Zoë", {});
    keys("", { "backspace" });
    keys("\tabcd", {}); // the tab is dropped; the limit counts characters, not bytes
    EXPECT_EQ(field.text(), "Zoabc");
    // The caret belongs to the shown label alone; field.text() stays without it, and the label
    // loses it when focus ends.
    EXPECT_EQ(shown.text, "Zoabc|");
    keys("", { "return" });
    EXPECT_FALSE(field.is_focused());
    EXPECT_EQ(shown.text, "Zoabc");

    tap({ 10, 10 });
    // Focusing again keeps the earlier text, so this edit goes from "Zoabc" to "Zoab".
    keys("", { "backspace" });
    tap({ 650, 50 }); // a press elsewhere ends the edit too
    EXPECT_FALSE(field.is_focused());
    EXPECT_THAT(sink->names, ::testing::ElementsAre("Zoabc", "Zoab"));
}

// ---- drawing -----------------------------------------------------------------

TEST_F(UiTest, DrawsEveryActiveWidgetInOrderWithTintsAndFills)
{
    Object& root = canvas();
    Button& b = button(root, "button", { 0, 0, 200, 100 });
    b.interactable = false;
    child(b.object(), "label", { 0, 0, 200, 100 }).add_component<Text>().text = "Go";
    Object& bar = child(root, "bar", { 0, 200, 400, 20 });
    auto& img = bar.add_component<Image>();
    img.fillMethod = FillMethod::Horizontal;
    // Origin 1 fills from the right. The screen is twice the reference, so the bar spans x 0 to
    // 800 and y 400 to 440; a quarter is 200 px, which leaves a clip starting at x = 600.
    img.fillOrigin = 1;
    img.set_fill_amount(0.25f);
    child(root, "hidden", { 0, 0, 10, 10 }).add_component<Image>();
    world.find("Canvas/hidden")->set_active(false);

    render::Frame f;
    draw_ui(world, f, { 2560, 1440 });
    // A parent is drawn before its children and those before its next sibling: button image,
    // label, bar. The inactive "hidden" adds no command.
    ASSERT_EQ(f.ui.size(), 3u);
    EXPECT_EQ(f.ui[0].kind, render::UiCommand::Kind::Rect);
    EXPECT_FLOAT_EQ(f.ui[0].rect.color.a, b.disabledColor.a) << "dimmed while not interactable";
    EXPECT_EQ(f.ui[0].rect.rect, Vec4(0, 0, 400, 200));
    EXPECT_EQ(f.ui[1].kind, render::UiCommand::Kind::Text);
    EXPECT_EQ(f.ui[1].text.text, "Go");
    // The optional is dereferenced on the next line, so the test must stop here if there is no
    // clip.
    ASSERT_TRUE(f.ui[2].clip.has_value());
    EXPECT_EQ(*f.ui[2].clip, Vec4(600, 400, 200, 40)) << "a quarter, from the right";
}

TEST_F(UiTest, ATurnedWidgetIsDrawnAndHitTurned)
{
    Object& root = canvas();
    Object& wheel = child(root, "wheel", { 100, 100, 200, 40 }); // a bar, centre (200, 120)
    wheel.add_component<Image>();
    wheel.add_component<Text>().text = "W";
    wheel.get_component<UiRect>()->rotation = 90; // turned to stand upright
    Object& knob = child(wheel, "knob", { 180, 10, 20, 20 }); // at the bar's right end, (290, 120)
    knob.add_component<Image>();

    render::Frame f;
    draw_ui(world, f, { 1280, 720 });
    ASSERT_EQ(f.ui.size(), 3u);
    // Pivot (0, 1) is the bar's top left (100, 100): the bar turns about it.
    EXPECT_FLOAT_EQ(f.ui[0].rect.rotation_deg, 90);
    EXPECT_FLOAT_EQ(f.ui[1].text.rotation_deg, 90);
    // The turn is clockwise on screen, so an offset (dx, dy) from the pivot becomes (-dy, dx). The
    // bar's centre is (100, 20) from the pivot (100, 100), which turns into (-20, 100) and lands
    // at (80, 200).
    const Vec4 bar = f.ui[0].rect.rect;
    EXPECT_NEAR(bar.x + bar.z / 2, 80, 1e-3);
    EXPECT_NEAR(bar.y + bar.w / 2, 200, 1e-3);
    // Same rule for the knob: its centre is (190, 20) from the bar's pivot, giving (-20, 190) and
    // so (80, 290). It has no rotation of its own; the 90 degrees come from its parent.
    const Vec4 k = f.ui[2].rect.rect;
    EXPECT_NEAR(k.x + k.z / 2, 80, 1e-3) << "the child turns with it";
    EXPECT_NEAR(k.y + k.w / 2, 290, 1e-3);
    EXPECT_FLOAT_EQ(f.ui[2].rect.rotation_deg, 90);

    const UiLayout layout = UiLayout::build(world, { 1280, 720 });
    const auto hits
        = [&](Vec2 p) { return layout.hit(p) ? layout.hit(p)->object->name() : std::string("-"); };
    // Turned, the bar covers x 60 to 100 and y 100 to 300, with the knob over its last 20 px. The
    // third point lies inside the unturned bar but outside the turned one.
    EXPECT_EQ(hits({ 80, 240 }), "wheel") << "along the turned bar";
    EXPECT_EQ(hits({ 80, 290 }), "knob");
    EXPECT_EQ(hits({ 150, 120 }), "-") << "where the bar would lie unturned";
    // bounds() is the upright box around the turned rect, so the 200x40 bar reports 40 wide and
    // 200 high.
    const Vec4 bounds = layout.find(wheel)->bounds();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(bounds[i], Vec4(60, 100, 40, 200)[i], 1e-3);
}

TEST_F(UiTest, APressedWidgetShrinksWhatItHoldsButNotWhereItIsHit)
{
    Object& root = canvas();
    Button& b = button(root, "button", { 100, 100, 200, 100 });
    b.pressedScale = 0.5f;
    b.get_component<Image>()->cornerRadius = 20;
    Object& label = child(b.object(), "label", { 50, 25, 100, 50 }); // centred on the button
    label.add_component<Text>().text = "Go";
    const auto drawn = [&] {
        render::Frame f;
        draw_ui(world, f, { 1280, 720 });
        return f;
    };
    // (110, 110) is on the button at rest but outside its shrunken drawing, which starts at (150,
    // 125). The release there clicks only if hit-testing ignores the press scale.
    frame({ { Kind::Press, -1, { 110, 110 } } });
    frame();
    frame(); // more than kPressSeconds of frames
    frame();
    frame();
    // The shrinking runs over several frames, so the exact comparisons below need it finished
    // first.
    const render::Frame pressed = drawn();
    EXPECT_EQ(pressed.ui[0].rect.rect, Vec4(150, 125, 100, 50)) << "half size about its centre";
    EXPECT_FLOAT_EQ(pressed.ui[0].rect.corner_radius_px, 10);
    // The label scales about the button's centre (200, 150), not its own corner: 100x50 becomes
    // 50x25, placed at (200 - 25, 150 - 12.5). The text size scales as well, and 12 is half of the
    // 24 a new Text has.
    EXPECT_EQ(pressed.ui[1].text.rect, Vec4(175, 137.5f, 50, 25)) << "its label shrinks with it";
    EXPECT_FLOAT_EQ(pressed.ui[1].text.size_px, 12);
    // The press still covers the whole button: released at its edge, it clicks.
    frame({ { Kind::Release, -1, { 110, 110 } } });
    EXPECT_EQ(sink->count, 1);
    // Enough frames for the way back to finish, as the rect is again compared exactly.
    for (int i = 0; i < 6; ++i)
        frame();
    EXPECT_EQ(drawn().ui[0].rect.rect, Vec4(100, 100, 200, 100)) << "back at rest";
}

TEST_F(UiTest, AnExpandingCanvasKeepsItsReferenceOnAnyScreen)
{
    Object& root = canvas();
    Canvas& c = *root.get_component<Canvas>();
    struct Case {
        ScreenMatch mode;
        Vec2 screen;
        float scale;
    };
    // Expand takes the smaller of the two ratios, so the whole reference fits; Shrink takes the
    // larger. For 390x844 they are 390 / 1280 = 0.305 and 844 / 720 = 1.172, and for 844x390 they
    // are 0.659 and 0.542.
    for (const Case& k : { Case { ScreenMatch::Expand, { 390, 844 }, 390.0f / 1280 },
             Case { ScreenMatch::Expand, { 844, 390 }, 390.0f / 720 },
             Case { ScreenMatch::Expand, { 2560, 1440 }, 2 },
             Case { ScreenMatch::Shrink, { 390, 844 }, 844.0f / 720 },
             Case { ScreenMatch::Shrink, { 844, 390 }, 844.0f / 1280 } }) {
        c.screenMatchMode = k.mode;
        EXPECT_NEAR(c.scale_factor(k.screen), k.scale, 1e-5) << k.screen.x << "x" << k.screen.y;
    }
}

TEST_F(UiTest, NumberAlertColoursTheLabelAndIconAtOrBelowItsThreshold)
{
    Object& root = canvas();
    Object& time = child(root, "time", { 0, 0, 100, 50 });
    Text& t = time.add_component<Text>();
    t.color = Color { 1, 1, 1, 1 };
    Icon& i = child(time, "clock", { 0, 0, 50, 50 }).add_component<Icon>();
    i.color = Color { 1, 0.5f, 0, 1 };
    // The threshold is left at its default, which the rows below need to be 10: "10" alerts and
    // "11" does not.
    NumberAlert& a = time.add_component<NumberAlert>();
    a.label = &t;
    a.icon = &i;
    a.alertColor = Color { 1, 0, 0, 1 };
    // Copied before the first frame, because the alert writes its colour into the same fields and
    // the originals must come back afterwards.
    const Color own_text = t.color, own_icon = i.color;
    struct Step {
        const char* shown;
        bool alert;
    };
    // The steps run on one widget in sequence, so the order matters: the empty text follows an
    // alert and checks that the colours are restored. "Level 2" holds a small digit but is not a
    // number as a whole, so it must not alert.
    for (const Step& s : { Step { "11", false }, Step { "10", true }, Step { "3", true }, Step { "0", true },
             Step { "", false }, Step { "Level 2", false }, Step { "12", false } }) {
        t.text = s.shown;
        frame();
        EXPECT_EQ(a.alerting(), s.alert) << '"' << s.shown << '"';
        EXPECT_EQ(t.color.vec(), (s.alert ? a.alertColor : own_text).vec()) << '"' << s.shown << '"';
        EXPECT_EQ(i.color.vec(), (s.alert ? a.alertColor : own_icon).vec()) << '"' << s.shown << '"';
    }
}

// ---- layout check ----------------------------------------------------------

class LayoutCheckTest;

struct CheckCase {
    const char* name;
    // Receives the fixture as a parameter, since the table's lambdas are written outside any test
    // and have no this. That is also why LayoutCheckTest is declared ahead of this struct.
    std::function<void(LayoutCheckTest&, Object& canvas)> build;
    std::vector<std::string> expect; // "widget|what" of each fault, in order

    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

// The using lines make the protected members public, because box() and the table's lambdas reach
// them from outside the class.
class LayoutCheckTest : public UiTest, public ::testing::WithParamInterface<CheckCase> {
public:
    using UiTest::child;
    using UiTest::world;
};

TEST_P(LayoutCheckTest, ReportsWhatAPlayerShouldNotSee)
{
    Object& root = canvas();
    GetParam().build(*this, root);
    // 12 px a character, one line as tall as the font.
    const MeasureText measure
        = [](std::string_view text, float px) { return Vec2(12.0f * static_cast<float>(text.size()), px); };
    std::vector<std::string> got;
    for (const auto& p : check_layout(world, { 1280, 720 }, measure))
        got.push_back(p.widget + "|" + p.what);
    // Compares the whole list, so a missing fault, an extra one or a different order fails; an
    // empty expectation means that nothing may be reported.
    EXPECT_EQ(got, GetParam().expect);
}

// A rect that draws, so that the check has something visible to compare.
Object& box(LayoutCheckTest& t, Object& parent, const char* name, Vec4 px)
{
    Object& o = t.child(parent, name, px);
    o.add_component<Image>();
    return o;
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutCheckTest,
    ::testing::Values(CheckCase { "apart",
                          [](LayoutCheckTest& f, Object& c) {
                              box(f, c, "a", { 0, 0, 100, 100 });
                              box(f, c, "b", { 100, 0, 100, 100 }); // touching is fine
                          },
                          {} },
        CheckCase { "off_screen",
            [](LayoutCheckTest& f, Object& c) {
                // The box ends at (1300, 750), which is 20 px past the right edge and 30 px past
                // the bottom. One fault is expected, for the larger of the two.
                box(f, c, "a", { 1200, 650, 100, 100 });
            },
            { "Canvas/a|leaves the screen by 30 px at the bottom" } },
        CheckCase { "siblings_overlap",
            [](LayoutCheckTest& f, Object& c) {
                box(f, c, "a", { 0, 0, 100, 100 });
                box(f, c, "b", { 50, 50, 100, 100 });
            },
            { "Canvas/a|overlaps Canvas/b" } },
        CheckCase { "child_inside_parent_and_marked_backing",
            [](LayoutCheckTest& f, Object& c) {
                Object& panel = box(f, c, "panel", { 0, 0, 300, 300 });
                box(f, panel, "icon", { 10, 10, 50, 50 });
                // The glow covers the icon, its sibling, and would be reported without mayOverlap.
                // Lying inside the panel is no fault for either, as a parent and its child are not
                // compared as an overlap.
                box(f, panel, "glow", { 0, 0, 100, 100 }).get_component<UiRect>()->mayOverlap = true;
                // Filling its parent and drawing: a backing, left out.
                Object& back = f.world.create_object("back", &panel);
                back.add_component<Image>();
            },
            {} },
        CheckCase { "a_parent_counts_with_what_it_holds",
            [](LayoutCheckTest& f, Object& c) {
                // The group is judged by the extent of "far", 500 to 550 both ways, which contains
                // b. The fault names the group, since it is the group that is b's sibling.
                Object& group = f.world.create_object("group", &c); // draws nothing itself
                box(f, group, "far", { 500, 500, 50, 50 });
                box(f, c, "b", { 520, 520, 10, 10 });
            },
            { "Canvas/group|overlaps Canvas/b" } },
        CheckCase { "text_wider_than_its_rect",
            [](LayoutCheckTest& f, Object& c) {
                // Ten characters at 12 px are exactly 120 px wide, so this one also shows that
                // text as wide as its rect still fits.
                f.child(c, "fits", { 0, 0, 120, 30 }).add_component<Text>().text = "ten chars!";
                Text& x = f.child(c, "long", { 0, 100, 100, 30 }).add_component<Text>();
                x.text = "ten chars!";
                x.fontSize = 24;
            },
            { "Canvas/long|its text \"ten chars!\" (120x24 px) does not fit its rect (100x30 px)" } },
        CheckCase { "a_centred_label_counts_as_its_text",
            [](LayoutCheckTest& f, Object& c) {
                Text& x = f.child(c, "label", { 0, 0, 400, 30 }).add_component<Text>();
                x.text = "ab";
                // "ab" measures 24 px and is centred in 400, so it takes x 188 to 212 and stays
                // clear of the box that ends at 100. Comparing the label's full rect would report
                // an overlap.
                x.alignment = TextAlign::MiddleCenter;
                box(f, c, "a", { 0, 0, 100, 30 }); // beside the text, inside the label's rect
            },
            {} }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(UiTest, TheLayoutCheckComparesTheTopWidgetsOfEveryCanvas)
{
    Object& hud = canvas("Hud");
    Object& controls = canvas("Controls", 1);
    child(hud, "timer", { 0, 0, 100, 100 }).add_component<Image>();
    // The pedal draws nothing, yet a touch area counts as a widget here. It meets the timer in the
    // 10 px square from (90, 90) to (100, 100).
    child(controls, "pedal", { 90, 90, 100, 100 }).add_component<TouchArea>();
    const auto problems = check_layout(world, { 1280, 720 });
    // The pair is reported once, under the widget of the lower canvas, with the partner in other.
    // The size is asserted first because problems[0] is read next.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].widget, "Hud/timer");
    EXPECT_EQ(problems[0].other, "Controls/pedal");
}

// ---- content ---------------------------------------------------------------

namespace fs = std::filesystem;

// Works on content files in a temporary directory instead of a live world, so it has no need of
// UiTest's event system, but the classes must still be registered for their names to be known.
class UiContentTest : public ::testing::Test {
protected:
    UiContentTest()
    {
        register_once();
        fs::create_directories(m_dir / "scenes");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything opens the directory.
        std::ofstream(m_dir / "build.json")
            << R"({"scenes": [{"index": 0, "name": "s", "file": "scenes/s.json"}]})";
    }
    ~UiContentTest() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Writes a scene with one component on Canvas/item (on line 5).
    std::vector<std::string> validate(const std::string& component)
    {
        std::ofstream(m_dir / "scenes/s.json")
            << "{\"objects\": [\n"
               "  {\"name\": \"Canvas\", \"components\": [{\"type\": \"Canvas\"}],\n"
               "   \"children\": [\n"
               "    {\"name\": \"item\", \"components\": [\n"
            << "      " << component << "\n    ]}\n  ]}\n]}\n";
        auto lib = content::ContentLibrary::open(m_dir);
        EXPECT_TRUE(lib.has_value());
        // If the library does not open, the returned list is not empty, so a caller that expects
        // no errors fails as well.
        return lib ? lib->validate_all() : std::vector<std::string> { "no library" };
    }

    // The process id keeps test processes that run at the same time apart. Tests within one
    // process reuse the name, so the destructor has to clear the directory for the next one.
    fs::path m_dir = fs::temp_directory_path() / fmt::format("ui_content_{}", getpid());
};

struct BadUi {
    const char* name;
    const char* component;
    const char* what; // with file, line, object path and field before it

    friend void PrintTo(const BadUi& c, std::ostream* os) { *os << c.name; }
};

class UiContentErrors : public UiContentTest, public ::testing::WithParamInterface<BadUi> { };

TEST_P(UiContentErrors, NameFileLineAndField)
{
    const auto errors = validate(GetParam().component);
    // Exactly one error: a single mistake must not bring further messages after it. The assertion
    // also guards errors[0] below.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_THAT(errors[0], HasSubstr(GetParam().what));
}

// The first two rows pin the full prefix of file, line and object path; most of the others start
// at the class and field, as the prefix is built the same way.
INSTANTIATE_TEST_SUITE_P(Table, UiContentErrors,
    ::testing::Values(BadUi { "unknown_widget", R"({"type": "Buttonn"})",
                          "scenes/s.json:5: Canvas/item: type: unknown class 'Buttonn'" },
        BadUi { "anchor_above_one", R"({"type": "UiRect", "anchorMin": [1.5, 0]})",
            "scenes/s.json:5: Canvas/item: UiRect.anchorMin: [1.5, 0] is outside 0..1" },
        BadUi { "anchor_below_zero", R"({"type": "UiRect", "anchorMax": [0.5, -0.1]})",
            "UiRect.anchorMax: [0.5, -0.1] is outside 0..1" },
        BadUi { "bad_fill_method", R"({"type": "Image", "fillMethod": "diagonal"})",
            "Image.fillMethod: expected one of none|horizontal|vertical|radial360" },
        BadUi { "bad_match", R"({"type": "Canvas", "matchWidthOrHeight": 2})",
            "Canvas.matchWidthOrHeight: 2 is outside 0..1" },
        BadUi { "bad_alignment", R"({"type": "Text", "alignment": "middle"})",
            "Text.alignment: expected one of" },
        BadUi { "unknown_icon", R"({"type": "Icon", "icon": "rocket"})",
            "Icon.icon: \"rocket\" is not an icon (one of: arrow_left," },
        BadUi { "press_scale_zero", R"({"type": "Button", "pressedScale": 0})",
            "Button.pressedScale: 0 is outside" },
        BadUi { "bad_screen_match", R"({"type": "Canvas", "screenMatchMode": "fit"})",
            "Canvas.screenMatchMode: expected one of match_width_or_height|expand|shrink" },
        BadUi { "binding_to_nothing",
            R"({"type": "Button", "onClick": [{"target": "Canvas/none", "component": "Button", "operation": "x"}]})",
            "class Button has no operation 'x'" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(UiContentTest, FillAmountFromContentIsClamped)
{
    // Unlike an anchor outside 0..1, a fill amount of 3 is no content error; it is brought down to
    // 1 when loaded.
    EXPECT_THAT(
        validate(R"({"type": "Image", "fill_amount": 3, "fillMethod": "radial360"})"), ::testing::IsEmpty());
    // validate() left its scene file in the directory, and this loads that same file as a real
    // scene.
    auto lib = content::ContentLibrary::open(m_dir);
    ASSERT_TRUE(lib);
    auto scene = lib->load_scene(lib->build_table()[0]);
    ASSERT_TRUE(scene) << scene.error().message;
    // The path is relative to the root, which is the Canvas, so it does not name the Canvas
    // itself. The pointer refers into the loaded scene, so scene has to stay alive while it is
    // used.
    const Image* img = scene.value()->roots[0]->find_path("item")->get_component<Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->fill_amount(), 1.0f);
}

} // namespace
