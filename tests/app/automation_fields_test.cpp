// Request fields through the composed game's protocol: a field of the wrong
// kind or outside what its target holds is refused with an error naming the
// field and its range, and nothing the game keeps changes.
#include <string>

#include <gmock/gmock.h>

#include "../support/game_world.h"

namespace {

using ::testing::HasSubstr;

// One row of the table: a request that must be refused and what its error must say. The name ends
// up in the test's name, so it must be unique and use only letters, digits and underscores.
struct Refusal {
    const char* name;
    const char* request;
    // Should include the field or its range where possible; a vaguer fragment could also match a
    // refusal made for another reason.
    const char* error; // a fragment of the error

    // GoogleTest finds this through argument-dependent lookup and prints the row's name instead of
    // the struct's raw bytes.
    friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

class FieldRefusals : public game_test::GameWorld, public ::testing::WithParamInterface<Refusal> {
protected:
    // Every row starts from the splash scene, which the last check of the test relies on.
    void SetUp() override { load("splash"); }

    // Calls the protocol's handler directly in this process, so the answer is complete when this
    // returns.
    std::string ask(const std::string& line) { return app->protocol().handle(line); }

    // Everything a refused request could have touched.
    std::string state()
    {
        // Joins the raw answers into one text, so a difference in any of them fails the
        // comparison. These requests must only read: one that altered its own answer would make
        // two snapshots differ without a refused request in between. The log is not among them, so
        // a logged refusal does not count as a change.
        std::string s;
        for (const char* line : { R"({"op":"store"})", R"({"op":"statics"})", R"({"op":"time"})",
                 R"({"op":"scene"})", R"({"op":"events"})", R"({"op":"ads"})", R"({"op":"kit"})",
                 R"({"op":"find","path":"Canvas/Title"})",
                 R"({"op":"get","path":"Preloader","component":"preloading","field":"privacyPanel"})" })
            s += ask(line) + "\n";
        return s;
    }
};

TEST_P(FieldRefusals, NameTheFieldAndChangeNothing)
{
    const std::string before = state();
    const auto answer = engine::content::parse(ask(GetParam().request), "answer");
    // Stops the test here on failure, because the next lines dereference the answer and its error.
    ASSERT_TRUE(answer && answer->find("error")) << GetParam().request;
    EXPECT_THAT(answer->find("error")->as_string(), HasSubstr(GetParam().error));
    // Compares with a boolean node, so the text "false" or a 0 would not pass.
    EXPECT_EQ(*answer->find("ok"), engine::content::Node(false));
    EXPECT_EQ(state(), before);
    // A load takes effect on a later frame, so the equal snapshots above cannot rule out one that
    // is still pending. This matters for the rows that send "load".
    frames(1); // a load would have happened now
    EXPECT_EQ(scene(), "splash");
}

// Shared by the rows that break the same limit; the digits must match the error's wording exactly.
constexpr const char* kInt32 = "from -2147483648 to 2147483647";
// The largest finite single-precision value and its negative, in the shortest decimal form that
// reads back as the same float.
constexpr const char* kSingle = "from -3.4028235e+38 to 3.4028235e+38";

// Several numbers are chosen to look valid once cut to 32 bits: 4294967297 is 2^32 + 1 and would
// become 1, 4294967299 would become scene index 3, which exists, and 4294967296 would become kit
// mode 0. A silent conversion would therefore succeed with the wrong value instead of failing.
// Likewise 1e39, 1e300 and 1e308 fit a double but not a float. The function at the end names each
// test after its row, so a failure shows which request was let through.
INSTANTIATE_TEST_SUITE_P(Table, FieldRefusals,
    ::testing::Values(
        // Values the store's types cannot hold are not wrapped into range.
        Refusal { "store_int_past_32_bits", R"({"op":"store_set","key":"a","type":"int","value":2147483648})",
            kInt32 },
        Refusal { "store_int_wrapping_to_one",
            R"({"op":"store_set","key":"a","type":"int","value":4294967297})", kInt32 },
        Refusal { "store_int_fraction", R"({"op":"store_set","key":"a","type":"int","value":1.5})",
            "\"value\": expected a whole number" },
        Refusal { "store_float_past_single", R"({"op":"store_set","key":"a","type":"float","value":1e308})",
            kSingle },
        Refusal {
            "store_float_text", R"({"op":"store_set","key":"a","type":"float","value":"loud"})", "got text" },
        Refusal { "store_unknown_type", R"({"op":"store_set","key":"a","type":"double","value":1})",
            "\"type\": expected one of int, float, text, got \"double\"" },
        Refusal { "store_no_key", R"({"op":"store_set","type":"int","value":1})", "\"key\" is missing" },
        // Scene indexes are not wrapped into the build table.
        Refusal { "load_index_wrapping_to_3", R"({"op":"load","index":4294967299})",
            "\"index\": expected a whole number from 0 to 2147483647" },
        Refusal {
            "load_index_gap", R"({"op":"load","index":2})", "not in the build table (indexes 0, 1, 3," },
        Refusal { "load_index_and_name", R"({"op":"load","index":3,"name":"splash"})", "either" },
        // Optional fields of the wrong kind are refused, not ignored.
        Refusal { "tree_depth_text", R"({"op":"tree","depth":"deep"})",
            "\"depth\": expected a whole number from 0 to 2147483647, got text" },
        Refusal { "tree_depth_negative", R"({"op":"tree","depth":-1})", "got -1" },
        Refusal { "log_since_text", R"({"op":"log","since":"NaN"})", "\"since\": expected a whole number" },
        Refusal { "step_fraction", R"({"op":"step","frames":1.5})", "\"frames\": expected a whole number" },
        Refusal { "step_null", R"({"op":"step","frames":null})", "got null" },
        Refusal { "time_scale_too_high", R"({"op":"time","scale":101})", "from 0 to 100" },
        Refusal { "drive_release_text", R"({"op":"drive","release":"yes"})",
            "\"release\": expected true or false" },
        Refusal { "drive_handbrake_number", R"({"op":"drive","handbrake":1})", "\"handbrake\"" },
        Refusal { "kit_mode_wrapping_to_0", R"({"op":"kit","mode":4294967296})", "from 0 to 2" },
        Refusal { "ad_show_kind", R"({"op":"ad_show","kind":7})", "\"kind\": expected one of interstitial" },
        Refusal { "remote_config_number", R"({"op":"remote_config","key":"k","value":1})", "\"value\"" },
        Refusal { "find_two_ways", R"({"op":"find","path":"Canvas","tag":"Untagged"})", "one of" },
        Refusal { "activate_text", R"({"op":"activate","path":"Canvas","active":"false"})", "\"active\"" },
        Refusal { "tap_text", R"({"op":"tap","x":"left","y":0})", "\"x\": expected a number" },
        Refusal { "tap_past_single", R"({"op":"tap","x":1e39,"y":0})", kSingle },
        // Fields and statics are checked against their C++ type.
        Refusal { "static_int_wrapping",
            R"({"op":"statics_set","class":"GameManager1","field":"level_no","value":4294967297})",
            "\"value\" (GameManager1.level_no, int): expected a whole number from -2147483648" },
        Refusal { "static_float_past_single",
            R"({"op":"statics_set","class":"GameManager1","field":"sound_value","value":1e300})", kSingle },
        Refusal { "transform_past_single",
            R"({"op":"set","path":"Canvas/Title","component":"Transform","field":"position","value":[1e39,0,0]})",
            "(Transform.position, vector3)" },
        // A reference that does not resolve leaves the one there.
        Refusal { "static_ref_not_a_path",
            R"({"op":"statics_set","class":"events_manager","field":"instance","value":1})",
            "a reference is given as an object path" },
        Refusal { "field_ref_to_nothing",
            R"({"op":"set","path":"Preloader","component":"preloading","field":"privacyPanel","value":"Nowhere"})",
            "no object at 'Nowhere'" },
        Refusal { "enabled_number",
            R"({"op":"set","path":"events_manager","component":"events_manager","field":"enabled","value":0})",
            "\"value\" (enabled): expected true or false" },
        Refusal { "invoke_int_wrapping",
            R"({"op":"invoke","path":"events_manager","component":"events_manager","method":"level_up_event","arg":4294967297})",
            kInt32 }),
    [](const auto& row) { return std::string(row.param.name); });

// A separate fixture without parameters. It loads no scene by itself, so a test that needs objects
// must load one.
class FieldLimits : public game_test::GameWorld { };

// The extremes each type holds are written and read back as they are.
TEST_F(FieldLimits, ExtremesOfEachTypeRoundTrip)
{
    auto& p = app->protocol();
    // Each accepted write must answer exactly this text, so an extra field or a warning in the
    // answer would fail too.
    for (const char* line : { R"({"op":"store_set","key":"lo","type":"int","value":-2147483648})",
             R"({"op":"store_set","key":"hi","type":"int","value":2147483647})",
             R"({"op":"store_set","key":"max","type":"float","value":3.4028235e38})",
             R"({"op":"store_set","key":"tiny","type":"float","value":-1e-50})" })
        EXPECT_EQ(p.handle(line), R"({"ok":true})") << line;
    // Read straight from the store and not through the protocol, so a mistake made alike in
    // writing and reading there could not hide.
    EXPECT_EQ(store->get_int("lo"), std::numeric_limits<int>::min());
    EXPECT_EQ(store->get_int("hi"), std::numeric_limits<int>::max());
    // As a double, 3.4028235e38 lies slightly above the largest float and only rounds to it, so a
    // strict comparison with the exact maximum would wrongly refuse it.
    EXPECT_EQ(store->get_float("max"), std::numeric_limits<float>::max());
    // -1e-50 is far below the smallest float, about 1.4e-45 in size, so it becomes negative zero,
    // which compares equal to 0. Values too small are thus accepted, while those too large are
    // refused.
    EXPECT_EQ(store->get_float("tiny"), 0.0f); // rounded to the nearest float
}

// Every field get answers carries its type, the transform's and enabled too.
TEST_F(FieldLimits, GetAnswersTheTypeOfEveryField)
{
    // Both requests below name objects of this scene.
    load("splash");
    auto& p = app->protocol();
    // Only the type is checked, so moving the canvas in the scene does not break the test.
    EXPECT_THAT(p.handle(R"({"op":"get","path":"Canvas","component":"Transform","field":"position"})"),
        HasSubstr(R"("type":"vector3")"));
    // events_manager registers no "enabled" field in its reflect, so this covers a field that the
    // engine supplies itself. The fragment also fixes the order, value before type, and expects
    // the component to be enabled in the scene.
    EXPECT_THAT(
        p.handle(R"({"op":"get","path":"events_manager","component":"events_manager","field":"enabled"})"),
        HasSubstr(R"("value":true,"type":"bool")"));
}

} // namespace
