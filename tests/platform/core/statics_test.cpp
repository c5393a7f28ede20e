// The game's statics: declared in reflect() with their launch values, reset
// together, untouched by scene loads, reached by automation.
#include <gmock/gmock.h>

#include "platform/automation/automation.h"
#include "platform/core/statics.h"
#include "test_world.h"

namespace core_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Pairs one per-instance field with four statics of different types, so the tests can tell the two
// kinds of declaration apart.
class Gearbox final : public Behaviour {
public:
    int ratio = 1;
    static inline int gear = 3;
    static inline std::string driver = "learner";
    static inline float volume = 0.0f; // launches at 1, whatever it reads before
    static inline Ref<Object> garage;

    // Without a third argument the launch value is the variable's initializer, such as 3 for gear.
    // volume passes 1.0f explicitly, which overrides its 0.0f initializer on reset.
    static void reflect(ClassBuilder<Gearbox>& c)
    {
        c.field("ratio", &Gearbox::ratio)
            .static_field("gear", &gear)
            .static_field("driver", &driver)
            .static_field("volume", &volume, 1.0f)
            .static_field("garage", &garage);
    }
};

class StaticsTest : public TestWorld {
protected:
    StaticsTest()
    {
        // The function-local static registers the class once per process, although the fixture is
        // constructed for every test. The comma expression only supplies a value to initialize it
        // with.
        static const bool once = (registry().add<Gearbox>("Gearbox"), true);
        (void)once;
        // Statics outlive each test's world, so values left by an earlier test are cleared here.
        // This must follow registration, which declares the entries.
        statics().reset();
    }

    static std::size_t entries_of(std::string_view cls)
    {
        std::size_t n = 0;
        for (const auto& e : statics().entries())
            n += e.cls == cls ? 1 : 0;
        return n;
    }
};

TEST_F(StaticsTest, LiveAcrossSceneLoadsUntilResetPutsBackTheLaunchValues)
{
    load("keeper"); // K2 outlives loads, so the handle stays set
    // Reads 1 rather than the 0 initializer because the fixture's constructor has already reset
    // the statics.
    EXPECT_EQ(Gearbox::volume, 1.0f);
    Gearbox::gear = 5;
    Gearbox::driver = "instructor";
    Gearbox::volume = 0.25f;
    Gearbox::garage = &object("K2");
    load("second");
    frames(1);
    EXPECT_EQ(Gearbox::gear, 5);
    EXPECT_EQ(Gearbox::driver, "instructor");
    EXPECT_EQ(Gearbox::volume, 0.25f);
    ASSERT_TRUE(Gearbox::garage);

    // Reset empties the handle but leaves the object it pointed to alone, so K2 is still found in
    // the world afterwards.
    statics().reset();
    EXPECT_EQ(Gearbox::gear, 3);
    EXPECT_EQ(Gearbox::driver, "learner");
    EXPECT_EQ(Gearbox::volume, 1.0f);
    EXPECT_FALSE(Gearbox::garage);
    EXPECT_NE(world.find("K2"), nullptr);
}

TEST_F(StaticsTest, RegisteringAClassAgainAddsNoSecondEntryOrField)
{
    ASSERT_EQ(entries_of("Gearbox"), 4u);
    const ClassInfo& again = registry().add<Gearbox>("Gearbox");
    EXPECT_EQ(entries_of("Gearbox"), 4u);
    // Only ratio counts as a field; the four statics are kept as separate entries.
    EXPECT_EQ(again.fields.size(), 1u);
}

TEST_F(StaticsTest, AutomationListsAndSetsTheSameEntries)
{
    load("keeper");
    automation::Protocol protocol(world);
    // Entries appear in the order reflect() declares them, and an empty handle is written as null.
    EXPECT_THAT(protocol.handle(R"({"op":"statics"})"),
        HasSubstr(R"("Gearbox":{"gear":3,"driver":"learner","volume":1.0,"garage":null})"));
    EXPECT_THAT(protocol.handle(R"({"op":"statics_set","class":"Gearbox","field":"gear","value":4})"),
        StartsWith(R"({"ok":true)"));
    // An object handle is set by the object's path, here resolved to K2 in the running world.
    EXPECT_THAT(protocol.handle(R"({"op":"statics_set","class":"Gearbox","field":"garage","value":"K2"})"),
        StartsWith(R"({"ok":true)"));
    EXPECT_EQ(Gearbox::gear, 4);
    EXPECT_EQ(Gearbox::garage.get(), world.find("K2"));
    // ratio is registered, but as an instance field, so statics_set refuses it.
    EXPECT_THAT(protocol.handle(R"({"op":"statics_set","class":"Gearbox","field":"ratio","value":2})"),
        HasSubstr("no static Gearbox.ratio"));

    // gear was set to 4 through the protocol, so seeing 3 again shows that both work on the same
    // variable.
    statics().reset();
    EXPECT_THAT(protocol.handle(R"({"op":"statics"})"), HasSubstr(R"("gear":3)"));
}

} // namespace
} // namespace core_test
