// Animators: tween timing, states, transitions and the fields they drive.
#include <gtest/gtest.h>

#include "platform/anim/animator.h"

namespace {

using namespace engine;
using namespace engine::anim;

// Stands in for a UI image: a colour and a fill amount, reached by field name.
class FakeImage final : public Component {
public:
    Color color;
    float fill_amount = 1.0f;
    // The names given here are the ones through which Alpha and Fill tweens find the fields, so
    // they must stay "color" and "fill_amount".
    static void reflect(ClassBuilder<FakeImage>& c)
    {
        c.field("color", &FakeImage::color).field("fill_amount", &FakeImage::fill_amount);
    }
};

struct AnimatorTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        // The comma expression is the initializer of a local static, so the classes are registered
        // once even if the suite is set up again, as under --gtest_repeat.
        static const bool once = (register_classes(registry()), registry().add<FakeImage>("FakeImage"), true);
        (void)once;
    }
    AnimatorTest() { world.add_system(system); }

    // Adds one more tween component to the object. Several tweens may share a state and then run
    // side by side; an empty target means the animator's own object, otherwise it is a path below
    // it.
    AnimTween& tween(Object& o, const char* state, TweenProperty p, Vec4 from, Vec4 to, float duration,
        Wrap wrap = Wrap::Once, const char* target = "")
    {
        auto& t = o.add_component<AnimTween>();
        t.state = state;
        t.property = p;
        t.from = from;
        t.to = to;
        t.duration = duration;
        t.wrap = wrap;
        t.target = target;
        return t;
    }
    // An empty from lets a transition leave a state without naming it, as the trigger test does;
    // an empty param goes with Finished, which waits on the state's tweens and not on a parameter.
    AnimTransition& transition(Object& o, const char* from, const char* to, const char* param, Condition when)
    {
        auto& t = o.add_component<AnimTransition>();
        t.from = from;
        t.to = to;
        t.parameter = param;
        t.when = when;
        return t;
    }

    // Members are destroyed in reverse order, so the system goes before the world it was added to.
    World world;
    AnimationSystem system;
};

TEST(AnimTweenTest, ProgressByWrapEasingAndDelay)
{
    struct Case {
        Wrap wrap;
        Easing easing;
        float delay;
        float t;
        float expected;
    };
    // The duration is 2 throughout. With a delay of 1, t = 2 gives (2 - 1) / 2 = 0.5. Loop at 2.5
    // is 1.25 rounds, so 0.25; PingPong at 3 is 1.5, so 2 - 1.5 = 0.5. The easings are read at
    // half time: 0.25 for EaseIn and 0.75 for EaseOut mirror each other, and EaseInOut passes
    // through 0.5.
    const Case cases[] = {
        { Wrap::Once, Easing::Linear, 0, 0.5f, 0.25f },
        { Wrap::Once, Easing::Linear, 0, 5.0f, 1.0f },
        { Wrap::Once, Easing::Linear, 1, 0.5f, 0.0f }, // still waiting
        { Wrap::Once, Easing::Linear, 1, 2.0f, 0.5f },
        { Wrap::Loop, Easing::Linear, 0, 2.5f, 0.25f },
        { Wrap::PingPong, Easing::Linear, 0, 3.0f, 0.5f }, // on the way back
        { Wrap::Once, Easing::EaseIn, 0, 1.0f, 0.25f },
        { Wrap::Once, Easing::EaseOut, 0, 1.0f, 0.75f },
        { Wrap::Once, Easing::EaseInOut, 0, 1.0f, 0.5f },
    };
    for (const Case& c : cases) {
        AnimTween t;
        t.duration = 2.0f;
        t.wrap = c.wrap;
        t.easing = c.easing;
        t.delay = c.delay;
        EXPECT_NEAR(t.progress(c.t), c.expected, 1e-5f)
            << "t " << c.t << " wrap " << static_cast<int>(c.wrap);
    }
}

TEST_F(AnimatorTest, DoorOpensOnABoolAndClosesWhenItClears)
{
    Object& door = world.create_object("Door");
    Object& leaf = world.create_object("Leaf", &door);
    auto& a = door.add_component<Animator>();
    a.defaultState = "closed";
    // The tweens sit on the door beside its animator but turn the child, found by its path "Leaf".
    tween(door, "open", TweenProperty::Rotation, Vec4(0), Vec4(0, 90, 0, 0), 1.0f, Wrap::Once, "Leaf");
    // A duration of 0 puts the leaf at the end value at once, which is why a single frame is
    // enough to see the door shut below.
    tween(door, "closed", TweenProperty::Rotation, Vec4(0, 90, 0, 0), Vec4(0), 0.0f, Wrap::Once, "Leaf");
    transition(door, "closed", "open", "OpenDoor", Condition::True);
    transition(door, "open", "closed", "OpenDoor", Condition::False);

    world.frame(0.1);
    EXPECT_EQ(a.state(), "closed");
    a.set_bool("OpenDoor", true);
    // The first of the six frames takes the transition and starts "open" at time 0. The other five
    // add up to 0.5 s of a 1 s tween, so the leaf is at 45 of 90 degrees.
    for (int i = 0; i < 6; ++i)
        world.frame(0.1);
    EXPECT_EQ(a.state(), "open");
    EXPECT_NEAR(leaf.transform().local_euler_angles().y, 45.0f, 1.0f);
    for (int i = 0; i < 10; ++i)
        world.frame(0.1);
    EXPECT_NEAR(leaf.transform().local_euler_angles().y, 90.0f, 1e-3f);
    a.set_bool("OpenDoor", false);
    world.frame(0.1);
    EXPECT_EQ(a.state(), "closed");
    EXPECT_NEAR(leaf.transform().local_euler_angles().y, 0.0f, 1e-3f);
}

TEST_F(AnimatorTest, TriggersAreConsumedAndFinishedStatesMoveOn)
{
    Object& o = world.create_object("Panel");
    auto& a = o.add_component<Animator>();
    a.defaultState = "shown";
    // Only "slide" has a tween; "shown" and "gone" have none and exist just as names in the
    // default state and a transition.
    tween(o, "slide", TweenProperty::Position, Vec4(0), Vec4(-100, 0, 0, 0), 0.5f);
    transition(o, "", "slide", "back", Condition::Trigger);
    transition(o, "slide", "gone", "", Condition::Finished);

    world.frame(0.1);
    // Called by name through the class registration, not as a C++ method, so the registered name
    // is tested too.
    world.call(a, "setTrigger", Arg("back"));
    world.frame(0.1);
    EXPECT_EQ(a.state(), "slide");
    for (int i = 0; i < 6; ++i)
        world.frame(0.1);
    EXPECT_EQ(a.state(), "gone"); // the trigger was used once: no way back into slide
    // Nothing drives the position in "gone", so the slide's end value stays.
    EXPECT_NEAR(o.transform().local_position.x, -100.0f, 1e-3f);
}

TEST_F(AnimatorTest, AlphaAndFillReachFieldsByNameAndUnscaledTimeIgnoresThePause)
{
    Object& fade = world.create_object("Fade");
    auto& img = fade.add_component<FakeImage>();
    img.color = { 0.2f, 0.4f, 0.6f, 0.0f };
    auto& a = fade.add_component<Animator>();
    a.defaultState = "fade";
    a.unscaledTime = true;
    // Two tweens in one state run together, one rising and one falling, and after five frames of
    // 0.1 s both stand at 0.5. The unchanged red shows that Alpha writes the one channel and
    // leaves the rest of the colour.
    tween(fade, "fade", TweenProperty::Alpha, Vec4(0), Vec4(1), 1.0f);
    tween(fade, "fade", TweenProperty::Fill, Vec4(1), Vec4(0), 1.0f);

    // Game time stands still from here, so whatever movement follows comes from unscaled time.
    world.set_time_scale(0.0f);
    for (int i = 0; i < 5; ++i)
        world.frame(0.1);
    EXPECT_NEAR(img.color.a, 0.5f, 1e-3f);
    EXPECT_NEAR(img.color.r, 0.2f, 1e-5f);
    EXPECT_NEAR(img.fill_amount, 0.5f, 1e-3f);

    a.unscaledTime = false; // paused game time: nothing moves
    world.frame(0.1);
    EXPECT_NEAR(img.color.a, 0.5f, 1e-3f);

    world.set_time_scale(1.0f);
    // Playing the state that is already current starts it over: one frame later alpha is 0.1,
    // where going on from 0.5 would give 0.6.
    world.call(a, "play", Arg("fade")); // rewind
    world.frame(0.1);
    EXPECT_NEAR(img.color.a, 0.1f, 1e-3f);
}

// validate's check: a tween's target is a path from the animator's object,
// so a path from the scene's root names nothing and is reported at the field.
TEST_F(AnimatorTest, ContentCheckReportsATargetThatIsNotBelowTheAnimator)
{
    Object& panel = world.create_object("Panel");
    Object& strip = world.create_object("Strip", &panel);
    // The tree is Panel/Strip/O0/Icon with the animator on Strip, so valid targets begin at O0.
    world.create_object("Icon", &world.create_object("O0", &strip));
    strip.add_component<Animator>();
    struct Case {
        const char* target;
        bool reported;
    };
    // An empty target is the animator's own object and passes. "Panel/Strip/O0" does exist, but
    // counted from the root; "O1" exists nowhere. Both must be reported.
    for (const Case c : { Case { "", false }, Case { "O0", false }, Case { "O0/Icon", false },
             Case { "Panel/Strip/O0", true }, Case { "O1", true } }) {
        auto& t = tween(strip, "cycle", TweenProperty::Alpha, Vec4(0), Vec4(1), 1.0f, Wrap::Once, c.target);
        std::vector<ContentIssue> issues;
        // No frame is run. The check is asked about this one tween with a fresh list, so bad
        // tweens added to the strip in earlier rounds do not add to the count.
        t.class_info().check_content(t, issues);
        ASSERT_EQ(issues.size(), c.reported ? 1u : 0u) << c.target;
        if (c.reported) {
            EXPECT_EQ(issues[0].field, "target");
        }
    }
}

} // namespace
