// Template parameters and overrides, and the content faults the loader and
// validate must name by file and line.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include <gmock/gmock.h>

#include "platform/content/scene_loader.h"
#include "platform/core/binding.h"
#include "platform/core/log.h"

namespace content_test {
namespace {

using namespace engine;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A behaviour with one field of each kind parameters can set.
class Dial final : public Behaviour {
public:
    // Takes whole numbers only: 1.5 is refused here, although a template parameter declared as
    // "number" lets it through.
    int level = 0;
    float speed = 0.0f;
    std::string caption;
    // Content gives the path of an object, such as "Grid/One/Label", and the loader turns it into
    // a reference to that object.
    Ref<Object> target;
    // Also written as the path of an object, but it ends as the Dial on that object: "peer":
    // "Button" gives the button's Dial.
    Ref<Dial> peer;
    List<Binding> clicks;

    // Both operations are empty because the tests look at what a binding holds and never invoke
    // it.
    void select(int) { }
    void ping() { }

    static void reflect(ClassBuilder<Dial>& b)
    {
        // These names are the keys in the JSON of the tests below and appear in the expected
        // messages, as in "Dial.level". Renaming one means changing both.
        b.field("level", &Dial::level)
            .field("speed", &Dial::speed)
            .field("caption", &Dial::caption)
            .field("target", &Dial::target)
            .field("peer", &Dial::peer)
            .field("clicks", &Dial::clicks)
            .operation("select", &Dial::select)
            .operation("ping", &Dial::ping);
    }
};

// Two tables that must be as long as each other: a whole-component check.
class Pair final : public Behaviour {
public:
    List<int> left, right;

    static void reflect(ClassBuilder<Pair>& b)
    {
        // The check sees the whole component, since neither list is wrong alone. The first string
        // it pushes names the field to blame and the second is the message, which together come
        // out as "Pair.right: must be as long as left".
        b.field("left", &Pair::left).field("right", &Pair::right).check_content([](const Pair& p, auto& out) {
            if (p.left.size() != p.right.size())
                out.push_back({ "right", "must be as long as left" });
        });
    }
};

// A content folder written from a map of file -> text, removed afterwards.
class ContentDir {
public:
    // Must be built inside a running test, because the folder is named after it. Two of them alive
    // in the same test would share that folder, and the second would delete the files of the
    // first.
    explicit ContentDir(const std::map<std::string, std::string>& files)
    {
        // A static initialiser runs once per process, while many tests build a ContentDir, so each
        // class is registered a single time and before any content names it.
        static const bool once = [] {
            registry().add<Dial>("Dial");
            registry().add<Pair>("Pair");
            return true;
        }();
        (void)once;
        log::set_stderr_level(spdlog::level::off);
        // Clears what an earlier run may have left behind if it ended before the destructor, since
        // a stray file would be loaded with the rest.
        fs::remove_all(m_dir);
        for (const auto& [name, text] : files) {
            fs::create_directories((m_dir / name).parent_path());
            // The stream is a temporary and closes with the statement, so each file is complete
            // before a test opens the folder.
            std::ofstream(m_dir / name) << text;
        }
    }
    ~ContentDir()
    {
        // The overload with an error code does not throw for a file system error; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    const fs::path& path() const { return m_dir; }

    // Every error of the folder: the build table's, else validate's.
    std::vector<std::string> errors() const
    {
        // Opens the folder afresh on each call. If the build table is bad this yields exactly one
        // error and validate does not run, which is why the table tests below can expect a single
        // element.
        auto lib = content::ContentLibrary::open(m_dir);
        if (!lib)
            return { lib.error().message };
        return lib->validate_all();
    }

private:
    // Set before the constructor body, which relies on it. For a table test the name has the form
    // "IsNamedByFileAndLine/param_unknown", so each row gets a folder of its own below a common
    // one.
    fs::path m_dir = fs::path(::testing::TempDir())
        / ("content_loader_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
};

// Its only scene is scenes/s.json, so each test that uses this table has to write that file too; a
// table that names an absent scene is an error of its own.
const char* const kBuild = R"({"scenes": [{"index": 0, "name": "s", "file": "scenes/s.json"}]})";

// A level button: the level it selects and the grid it calls are the
// instance's; its label and the label's peer are its own.
const char* const kButton = R"({
  "params": { "level": "number", "grid": "object", "caption": "text" },
  "object": {
    "name": "Button",
    "components": [ { "type": "Dial", "caption": { "param": "caption" }, "level": { "param": "level" },
      "clicks": [ { "target": { "param": "grid" }, "component": "Dial", "operation": "select", "arg": { "param": "level" } },
                  { "target": "Button/Label", "component": "Dial", "operation": "ping" } ] } ],
    "children": [ { "name": "Label", "components": [ { "type": "Dial", "speed": 1.5, "peer": "Button" } ] } ]
  }
})";

// Makes two copies of one template, the first with parameters only and the second with overrides
// as well. Comparing them shows both that values arrive and that a change to one copy does not
// reach the other.
TEST(TemplateInstance, ParametersAndOverridesSetEachCopy)
{
    // An override without "object" applies to the root of the copy, one with "object": "Label" to
    // the object at that path inside it. Position, rotation and active belong to the object itself
    // and so need no "component".
    const ContentDir dir(
        { { "build.json", kBuild }, { "templates/button.json", kButton }, { "scenes/s.json", R"({"objects": [
          { "name": "Grid", "components": [ { "type": "Dial" } ], "children": [
            { "name": "One", "template": "templates/button.json",
              "params": { "level": 1, "grid": "Grid", "caption": "first" } },
            { "name": "Two", "template": "templates/button.json",
              "params": { "level": 2, "grid": "Grid", "caption": "second" },
              "overrides": [ { "object": "Label", "component": "Dial", "field": "speed", "value": 4 },
                             { "component": "Dial", "field": "target", "value": "Grid/One/Label" },
                             { "object": "Label", "field": "position", "value": [1, 2, 3] },
                             { "object": "Label", "field": "rotation", "value": [0, 90, 0] },
                             { "object": "Label", "field": "active", "value": false } ] } ] } ]})" } });
    auto lib = content::ContentLibrary::open(dir.path());
    ASSERT_TRUE(lib) << lib.error().message;
    // Validation has to be silent first, so that a failure further down points at building the
    // copies and not at the content.
    ASSERT_THAT(lib->validate_all(), ::testing::IsEmpty());
    auto scene = lib->load_scene(lib->build_table().at(0));
    ASSERT_TRUE(scene) << scene.error().message;
    // The path starts at a root object of the scene. The assertion after it stops the test before
    // a null grid would be used.
    Object* grid = find_path_in((*scene)->roots, "Grid");
    ASSERT_TRUE(grid);
    // String literals become plain pointers in the deduced tuple type, so both rows have the same
    // type and can form one list. The speed is 1.5 from the template for One and 4 from the
    // override for Two.
    for (const auto& [name, level, caption, speed] :
        { std::tuple { "One", 1, "first", 1.5f }, std::tuple { "Two", 2, "second", 4.0f } }) {
        SCOPED_TRACE(name);
        Object* button = grid->find_child(name);
        ASSERT_TRUE(button);
        const Dial* d = button->get_component<Dial>();
        const Dial* label = button->find_path("Label")->get_component<Dial>();
        EXPECT_EQ(d->level, level);
        EXPECT_EQ(d->caption, caption);
        ASSERT_EQ(d->clicks.size(), 2u);
        // The click's target was the parameter "grid", given as the path "Grid" by the scene, so
        // both copies call the same object outside themselves.
        EXPECT_EQ(d->clicks[0].target.get(), grid);
        // The same parameter that sets the level field also fills the argument of the click, and
        // it has to arrive as an int.
        EXPECT_EQ(std::get<int>(d->clicks[0].arg.value), level);
        // The template's own references point into this copy.
        EXPECT_EQ(d->clicks[1].target.get(), button->find_child("Label"));
        // The template writes "Button", the name of its own root, yet the copies are called One
        // and Two: the reference follows the object and not the name.
        EXPECT_EQ(label->peer.get(), d);
        // Exact comparison is fine, as 1.5 and 4 have exact float values.
        EXPECT_EQ(label->speed, speed);
    }
    // An override's reference resolves in the file that writes it.
    EXPECT_EQ(grid->find_child("Two")->get_component<Dial>()->target.get(), grid->find_path("One/Label"));
    // A placement override moves only its copy's object.
    const Transform& moved = grid->find_path("Two/Label")->transform();
    EXPECT_EQ(moved.local_position, Vec3(1, 2, 3));
    // A quarter turn about y takes (0, 0, 1) onto the x axis, so z falls to 0 and x becomes 1 or
    // -1. Taking the absolute value below leaves the direction of the turn open, and the tolerance
    // allows for rounding in the rotation.
    EXPECT_NEAR((moved.local_rotation * Vec3(0, 0, 1)).z, 0.0f, 1e-5f); // turned a quarter about y
    EXPECT_NEAR(std::abs((moved.local_rotation * Vec3(0, 0, 1)).x), 1.0f, 1e-5f);
    EXPECT_EQ(grid->find_path("One/Label")->transform().local_position, Vec3(0.0f));
    // An "active" override switches only its copy's object off.
    EXPECT_FALSE(grid->find_path("Two/Label")->active_self());
    EXPECT_TRUE(grid->find_path("One/Label")->active_self());
}

// A template passes its parameter on to a nested copy through an override.
TEST(TemplateInstance, ParameterReachesANestedCopyThroughAnOverride)
{
    // The value travels from the scene's "params" into outer.json, where the override's {"param":
    // "speed"} picks it up and sets it on the Label of the inner copy. plain.json itself declares
    // no parameter and knows nothing of this.
    const ContentDir dir({ { "build.json", kBuild },
        { "templates/plain.json",
            R"({"object": {"name": "Plain", "children": [{"name": "Label", "components": [{"type": "Dial"}]}]}})" },
        { "templates/outer.json", R"({"params": {"speed": "number"}, "object": {"name": "Outer", "children": [
            {"name": "Inner", "template": "templates/plain.json", "overrides": [
              {"object": "Label", "component": "Dial", "field": "speed", "value": {"param": "speed"}}]}]}})" },
        { "scenes/s.json", R"({"objects": [
            {"name": "A", "template": "templates/outer.json", "params": {"speed": 7}},
            {"name": "B", "template": "templates/outer.json", "params": {"speed": 2.5}}]})" } });
    auto lib = content::ContentLibrary::open(dir.path());
    ASSERT_TRUE(lib) << lib.error().message;
    ASSERT_THAT(lib->validate_all(), ::testing::IsEmpty());
    auto scene = lib->load_scene(lib->build_table().at(0));
    ASSERT_TRUE(scene) << scene.error().message;
    // The copy goes by the name its instance gives, so the path holds "Inner" and not "Plain". Two
    // copies with 7 and 2.5 show that the nested template is filled in anew for each outer one.
    EXPECT_EQ(find_path_in((*scene)->roots, "A/Inner/Label")->get_component<Dial>()->speed, 7.0f);
    EXPECT_EQ(find_path_in((*scene)->roots, "B/Inner/Label")->get_component<Dial>()->speed, 2.5f);
}

struct BadContent {
    const char* name;
    const char* child; // an object on line 3 of scenes/s.json, below Root (which has a Dial)
    const char* error; // the error, from its "file:line:" on
    std::size_t count = 1; // one fault, one error, unless the fault is used twice

    // Makes the test library print a row by its name; for a struct it cannot print it would fall
    // back to dumping the bytes.
    friend void PrintTo(const BadContent& c, std::ostream* os) { *os << c.name; }
};

class BadContentTest : public ::testing::TestWithParam<BadContent> { };

TEST_P(BadContentTest, IsNamedByFileAndLine)
{
    const BadContent& c = GetParam();
    const ContentDir dir({ { "build.json", kBuild }, { "templates/button.json", kButton },
        { "templates/plain.json", R"({"object": {"name": "Plain", "children": [{"name": "Label",
            "components": [{"type": "Dial"}]}]}})" },
        { "scenes/s.json",
            std::string("{\"objects\": [\n  {\"name\": \"Root\", \"components\": [{\"type\": \"Dial\"}], "
                        "\"children\": [{\"name\": \"Plain\"},\n    ")
                + c.child + "\n  ]}\n]}\n" } });
    const auto errors = dir.errors();
    // An assertion and not an expectation, because errors[0] is read next. The exact count also
    // catches one fault being reported several times over.
    ASSERT_EQ(errors.size(), c.count) << ::testing::PrintToString(errors);
    // Matches a part of the message, so a row can leave its wording open, as the one ending in
    // "position: " does. Where two errors are expected, only the first is compared.
    EXPECT_THAT(errors[0], HasSubstr(c.error));
}

// Each row holds one fault. The 1.5 for "level" passes as a number but fits neither of its two
// uses, the level field and the click's argument, hence the count of 2. The integer limits are
// missed by one (-2147483649, 2147483648), and 1e39 lies above the largest float, about 3.4e38. An
// instance without a name is reported as Root/Plain, after the object in its template. The
// function at the end turns the row names into test names, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BadContentTest,
    ::testing::Values(
        BadContent { "override_unknown_object",
            R"({"name": "C", "template": "templates/plain.json", "overrides": [{"object": "Nope", "component": "Dial", "field": "level", "value": 1}]})",
            "scenes/s.json:3: Root/C: overrides: no object 'Nope' in the copy of templates/plain.json" },
        BadContent { "override_component_missing",
            R"({"name": "C", "template": "templates/plain.json", "overrides": [{"component": "Dial", "field": "level", "value": 1}]})",
            "scenes/s.json:3: Root/C: overrides: object Root/C has no Dial" },
        BadContent { "override_unknown_field",
            R"({"name": "C", "template": "templates/plain.json", "overrides": [{"object": "Label", "component": "Dial", "field": "levle", "value": 1}]})",
            "scenes/s.json:3: Root/C/Label: Dial.levle: class Dial has no field 'levle'" },
        BadContent { "override_wrong_kind",
            R"({"name": "C", "template": "templates/plain.json", "overrides": [{"object": "Label", "component": "Dial", "field": "level", "value": "x"}]})",
            "scenes/s.json:3: Root/C/Label: Dial.level: expected a whole number, found text" },
        BadContent { "override_dangling_reference",
            R"({"name": "C", "template": "templates/plain.json", "overrides": [{"object": "Label", "component": "Dial", "field": "target", "value": "Root/Gone"}]})",
            "scenes/s.json:3: Root/C/Label: Dial.target: no object at path 'Root/Gone'" },
        BadContent { "override_placement_wrong_kind",
            R"({"name": "C", "template": "templates/plain.json", "overrides": [{"object": "Label", "field": "position", "value": [1, 2]}]})",
            "scenes/s.json:3: Root/C/Label: position: " },
        BadContent { "override_active_not_a_bool",
            R"({"name": "C", "template": "templates/plain.json", "overrides": [{"object": "Label", "field": "active", "value": 1}]})",
            "scenes/s.json:3: Root/C/Label: active: expected true or false" },
        BadContent { "override_field_without_component",
            R"({"name": "C", "template": "templates/plain.json", "overrides": [{"object": "Label", "field": "level", "value": 1}]})",
            "scenes/s.json:3: Root/C: overrides: an override needs a \"component\"" },
        BadContent { "override_unknown_key",
            R"({"name": "C", "template": "templates/plain.json", "overrides": [{"object": "Label", "component": "Dial", "field": "level", "value": 1, "zz": 0}]})",
            "scenes/s.json:3: Root/C: overrides: unknown override key 'zz'" },
        BadContent { "param_missing",
            R"({"name": "B", "template": "templates/button.json", "params": {"level": 1, "grid": "Root"}})",
            "scenes/s.json:3: Root/B: params: templates/button.json needs parameter 'caption' (a text)" },
        BadContent { "param_unknown",
            R"({"name": "B", "template": "templates/button.json", "params": {"level": 1, "grid": "Root", "caption": "", "zz": 1}})",
            "scenes/s.json:3: Root/B: params: templates/button.json has no parameter 'zz'" },
        BadContent { "param_mistyped",
            R"({"name": "B", "template": "templates/button.json", "params": {"level": "1", "grid": "Root", "caption": ""}})",
            "scenes/s.json:3: Root/B: params: parameter 'level' takes a number, found text" },
        BadContent { "param_number_a_field_cannot_hold",
            R"({"name": "B", "template": "templates/button.json", "params": {"level": 1.5, "grid": "Root", "caption": ""}})",
            "scenes/s.json:3: Root/B: Dial.level: expected a whole number, found number (parameter "
            "'level')",
            2 },
        BadContent { "param_target_lacks_the_class",
            R"({"name": "B", "template": "templates/button.json", "params": {"level": 1, "grid": "Root/Plain", "caption": ""}})",
            "scenes/s.json:3: Root/B: Dial.clicks: object Root/Plain has no Dial for this binding (parameter "
            "'grid')" },
        BadContent { "param_outside_a_template",
            R"({"name": "C", "components": [{"type": "Dial", "level": {"param": "level"}}]})",
            "scenes/s.json:3: Root/C: Dial.level: parameters are used in template files only" },
        BadContent { "params_without_template", R"({"name": "C", "params": {}})",
            "scenes/s.json:3: Root/C: params: \"params\" belongs to a template instance" },
        BadContent { "parameterised_template_as_a_value",
            R"({"name": "C", "components": [{"type": "Dial", "target": {"template": "templates/button.json"}}]})",
            "scenes/s.json:3: Root/C: Dial.target: templates/button.json takes parameters" },
        BadContent { "unknown_key_in_template_reference",
            R"({"name": "C", "components": [{"type": "Dial", "target": {"zz_unknown_field": 1, "template": "templates/plain.json"}}]})",
            "scenes/s.json:3: Root/C: Dial.target: unknown key 'zz_unknown_field' in a template reference" },
        BadContent { "unknown_key_in_template_instance",
            R"({"zz_unknown_field": 1, "template": "templates/plain.json"})",
            "scenes/s.json:3: Root/Plain: unknown object key 'zz_unknown_field'" },
        BadContent { "missing_template", R"({"name": "C", "template": "templates/gone.json"})",
            "scenes/s.json:3: Root/C: template: templates/gone.json cannot be read" },
        BadContent { "int_below_range",
            R"({"name": "C", "components": [{"type": "Dial", "level": -2147483649}]})",
            "scenes/s.json:3: Root/C: Dial.level: -2147483649 is outside the whole-number range "
            "-2147483648..2147483647" },
        BadContent { "int_past_int64",
            R"({"name": "C", "components": [{"type": "Dial", "level": 99999999999999999999}]})",
            "is outside the whole-number range" },
        BadContent { "float_above_range", R"({"name": "C", "components": [{"type": "Dial", "speed": 1e39}]})",
            "scenes/s.json:3: Root/C: Dial.speed: 1e+39 is outside the number range" },
        BadContent { "binding_int_argument_above_range",
            R"({"name": "C", "components": [{"type": "Dial", "clicks": [{"target": "Root", "component": "Dial", "operation": "select", "arg": 2147483648}]}]})",
            "scenes/s.json:3: Root/C: Dial.clicks: 2147483648 is outside the whole-number range" }),
    [](const auto& row) { return std::string(row.param.name); });

// Faults inside a template file are its own, named at its lines.
TEST(TemplateFile, ParameterFaultsNameTheTemplateLine)
{
    // No scene uses the template, so these errors come from checking the template file itself. Its
    // second line declares "unused" and "odd", and its fourth holds the use of "nope"; the strings
    // are split so that the line breaks can be counted.
    const ContentDir dir({ { "build.json", R"({"scenes": []})" },
        { "templates/t.json",
            "{\"params\": {\"used\": \"number\",\n"
            "  \"unused\": \"text\", \"odd\": \"colour\"},\n"
            "  \"object\": {\"name\": \"T\", \"components\": [{\"type\": \"Dial\",\n"
            "    \"level\": {\"param\": \"used\"}, \"speed\": {\"param\": \"nope\"}}]}}\n" } });
    // Asks for exactly three errors in any order. So "used" must bring none, and "odd" is named
    // for its type alone and not also as unused.
    EXPECT_THAT(dir.errors(),
        ::testing::UnorderedElementsAre(HasSubstr("templates/t.json:2: params: parameter 'odd': a parameter "
                                                  "is \"number\", \"text\" or \"object\""),
            HasSubstr("templates/t.json:2: params: parameter 'unused' is declared but no field uses it"),
            HasSubstr("templates/t.json:4: T: Dial.speed: no parameter 'nope' is declared")));
}

// One row of the build table tests: the whole text of build.json and a part of the one error it
// must cause.
struct BadTable {
    const char* name;
    const char* build; // build.json
    const char* error;

    friend void PrintTo(const BadTable& c, std::ostream* os) { *os << c.name; }
};

class BuildTableTest : public ::testing::TestWithParam<BadTable> { };

TEST_P(BuildTableTest, IsNamedByItsLine)
{
    // The scene file is there and empty for every row, so a table that names it has no fault
    // beyond the one under test.
    const ContentDir dir({ { "build.json", GetParam().build }, { "scenes/s.json", R"({"objects": []})" } });
    // Demands a single error for each row.
    EXPECT_THAT(dir.errors(), ::testing::ElementsAre(HasSubstr(GetParam().error)));
}

INSTANTIATE_TEST_SUITE_P(Table, BuildTableTest,
    ::testing::Values(
        BadTable { "index_that_would_wrap",
            "{\"scenes\": [\n{\"index\": -2147483649, \"name\": \"s\", \"file\": \"scenes/s.json\"}]}",
            "build.json:2: scene index -2147483649 is outside 0..2147483647" },
        BadTable { "index_above_range",
            "{\"scenes\": [\n{\"index\": 2147483648, \"name\": \"s\", \"file\": \"scenes/s.json\"}]}",
            "build.json:2: scene index 2147483648 is outside 0..2147483647" },
        BadTable { "unknown_entry_key",
            "{\"scenes\": [\n{\"index\": 0, \"name\": \"s\", \"file\": \"scenes/s.json\", \"zz\": 1}]}",
            "build.json:2: unknown scene entry key 'zz'" },
        BadTable { "unknown_top_key", "{\"scenes\": [],\n \"zz\": 1}", "build.json:2: unknown key 'zz'" },
        BadTable { "missing_scene_file",
            "{\"scenes\": [\n{\"index\": 0, \"name\": \"s\", \"file\": \"scenes/s.json\"},\n"
            "{\"index\": 1, \"name\": \"gone\", \"file\": \"scenes/nope.json\"}]}",
            "build.json:3: scene 1 'gone': scenes/nope.json cannot be read" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RemoteConfigFile, IsCheckedWithTheRest)
{
    for (const auto& [text, error] : { std::pair { "\x01\x02 not json", "remote_config.json:1:1: " },
             std::pair { "[true]", "remote_config.json:1: remote configuration is an object" },
             std::pair {
                 "{\"a\": true,\n \"b\": 1}", "remote_config.json:2: 'b' is integer, not true or false" } }) {
        SCOPED_TRACE(text);
        // Lives for one turn of the loop, so its folder is gone before the next one, or the good
        // one below, is written under the same name.
        const ContentDir dir({ { "build.json", R"({"scenes": []})" }, { "remote_config.json", text } });
        EXPECT_THAT(dir.errors(), ::testing::ElementsAre(HasSubstr(error)));
    }
    // The counterpart to the loop: a valid file brings no error, so the errors above come from the
    // contents and not from the file being there.
    const ContentDir good(
        { { "build.json", R"({"scenes": []})" }, { "remote_config.json", "{\"a\": false}" } });
    EXPECT_THAT(good.errors(), ::testing::IsEmpty());
}

// A whole-component check runs once references resolve; its issue names the
// field's line where the file wrote it, else the component's, else (a copy)
// the instance's line. A template with parameters is checked in its copies.
TEST(ContentCheck, IsNamedAtTheLineThatWroteIt)
{
    const ContentDir dir({ { "build.json", kBuild },
        { "templates/pair.json", R"({"object": {"name": "P", "components": [
  {"type": "Pair", "left": [1], "right": [1]}]}})" },
        { "templates/param_pair.json", R"({"params": {"n": "number"}, "object": {"name": "Q", "components": [
  {"type": "Pair", "left": [{"param": "n"}]}]}})" },
        { "scenes/s.json", R"({"objects": [
  {"name": "A", "components": [
    {"type": "Pair", "left": [1, 2],
     "right": [1]}]},
  {"name": "B", "components": [{"type": "Pair", "left": [1]}]},
  {"name": "C", "template": "templates/pair.json",
   "overrides": [{"component": "Pair", "field": "left", "value": []}]},
  {"name": "D", "template": "templates/param_pair.json", "params": {"n": 3}}]})" } });
    // Plain strings must match in full, and there are exactly four. So param_pair.json, which is
    // uneven as written, must not be reported itself, nor pair.json, whose lists both hold one
    // entry.
    EXPECT_THAT(dir.errors(),
        ::testing::UnorderedElementsAre("scenes/s.json:4: A: Pair.right: must be as long as left",
            "scenes/s.json:5: B: Pair.right: must be as long as left",
            "scenes/s.json:6: C: Pair.right: must be as long as left",
            "scenes/s.json:8: D: Pair.right: must be as long as left"));
}

} // namespace
} // namespace content_test
