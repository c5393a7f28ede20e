// Content the loader must reject, each error naming file, line, object path
// and field.
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "test_world.h"

namespace core_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct BadContent {
    const char* name;
    const char* child; // the object on line 4 of the scene below
    const char* field; // "" where the error has none
    const char* what;

    // GoogleTest finds this through argument-dependent lookup and prints the row's name in failure
    // output.
    friend void PrintTo(const BadContent& c, std::ostream* os) { *os << c.name; }
};

// Builds a small content directory on disk for each row: the constructor writes the build file,
// the test body writes the scene, and the destructor removes both.
class LoaderErrorTest : public ::testing::TestWithParam<BadContent> {
protected:
    LoaderErrorTest()
    {
        // Must run before a scene is loaded. Without Probe registered, rows about its fields would
        // fail on the class name instead.
        register_test_classes();
        log::set_stderr_level(spdlog::level::off);
        // Creates m_dir and its missing parents too; std::ofstream creates no directories.
        fs::create_directories(m_dir / "scenes");
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the library opens it.
        std::ofstream(m_dir / "build.json")
            << R"({"scenes": [{"index": 0, "name": "bad", "file": "scenes/bad.json"}]})";
    }
    ~LoaderErrorTest() override
    {
        // The error_code overload reports a failed removal through `ec` instead of throwing, which
        // would terminate the program from a destructor.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    void write_scene(const std::string& child)
    {
        std::ofstream(m_dir / "scenes/bad.json") << "{\"objects\": [\n"
                                                    "  {\"name\": \"Root\", \"children\": [\n"
                                                    "    {\"name\": \"Plain\"},\n"
                                                 << "    " << child << "\n"
                                                 << "  ]}\n"
                                                    "]}\n";
    }

    // For a parameterized test the name contains a slash, as in
    // NamesFileLineObjectAndField/unknown_class, so each row gets its own nested directory and
    // rows don't overwrite each other's files.
    const fs::path m_dir = fs::path(::testing::TempDir())
        / ("core_loader_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
};

TEST_P(LoaderErrorTest, NamesFileLineObjectAndField)
{
    const BadContent& c = GetParam();
    write_scene(c.child);
    auto lib = content::ContentLibrary::open(m_dir);
    // Opening has to succeed even with a bad scene, since the fault is expected only from
    // load_scene.
    ASSERT_TRUE(lib) << lib.error().message;
    auto scene = lib->load_scene(lib->build_table().at(0));
    ASSERT_FALSE(scene);
    const std::string& message = scene.error().message;
    EXPECT_THAT(message, HasSubstr("scenes/bad.json:4:"));
    // Malformed JSON yields no object path or field, so that row is checked for file and line
    // only.
    if (*c.field) {
        EXPECT_THAT(message, HasSubstr(fmt::format("scenes/bad.json:4: Root/Child: {}: ", c.field)));
        // One fault, one error: nothing cascades from it.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
    EXPECT_THAT(message, HasSubstr(c.what));
    // Validation of the whole library must report the same single fault as one entry,
    // independently of the failed load above.
    EXPECT_EQ(lib->validate_all().size(), 1u);
}

// Row names become test name suffixes, so they must be unique and use only letters, digits and
// underscores. In wrong_kind_in_list the 1 is a valid item and 2.5 is the fault, and the error
// names the list field Probe.items without an element index.
INSTANTIATE_TEST_SUITE_P(Table, LoaderErrorTest,
    ::testing::Values(BadContent { "unknown_class", R"({"name": "Child", "components": [{"type": "Nope"}]})",
                          "type", "unknown class 'Nope'" },
        BadContent { "unknown_field", R"({"name": "Child", "components": [{"type": "Probe", "sped": 1.5}]})",
            "Probe.sped", "class Probe has no field 'sped'" },
        BadContent { "wrong_kind",
            R"({"name": "Child", "components": [{"type": "Probe", "count": "three"}]})", "Probe.count",
            "expected a whole number, found text" },
        BadContent { "wrong_kind_in_list",
            R"({"name": "Child", "components": [{"type": "Probe", "items": [1, 2.5]}]})", "Probe.items",
            "expected a whole number, found number" },
        BadContent { "unknown_enum_name",
            R"({"name": "Child", "components": [{"type": "Probe", "fault": "often"}]})", "Probe.fault",
            "expected one of none|throw|empty_ref|bad_index" },
        BadContent { "dangling_reference",
            R"({"name": "Child", "components": [{"type": "Probe", "other": "Root/Missing"}]})", "Probe.other",
            "no object at path 'Root/Missing'" },
        BadContent { "missing_template_reference",
            R"({"name": "Child", "components": [{"type": "Probe", "other": {"template": "templates/gone.json"}}]})",
            "Probe.other", "templates/gone.json" },
        BadContent { "missing_template_object", R"({"name": "Child", "template": "templates/gone.json"})",
            "template", "templates/gone.json" },
        BadContent { "component_the_target_lacks",
            R"({"name": "Child", "components": [{"type": "Probe", "peer": "Root/Plain"}]})", "Probe.peer",
            "object Root/Plain has no Probe" },
        BadContent { "binding_unknown_operation",
            R"({"name": "Child", "components": [{"type": "Probe", "clicks": [{"target": "Root/Child", "component": "Probe", "operation": "fly"}]}]})",
            "Probe.clicks", "class Probe has no operation 'fly'" },
        BadContent { "binding_wrong_argument_kind",
            R"({"name": "Child", "components": [{"type": "Probe", "clicks": [{"target": "Root/Child", "component": "Probe", "operation": "set_count", "arg": "x"}]}]})",
            "Probe.clicks", "takes an int argument" },
        BadContent { "binding_target_lacks_the_class",
            R"({"name": "Child", "components": [{"type": "Probe", "clicks": [{"target": "Root/Plain", "component": "Probe", "operation": "ping"}]}]})",
            "Probe.clicks", "object Root/Plain has no Probe" },
        BadContent { "malformed_json", R"({"name": "Child", "components": [{"type": "Probe", "count": }]})",
            "", "scenes/bad.json:4:" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LoaderTest, ShippedTestContentValidates)
{
    register_test_classes();
    auto lib = content::ContentLibrary::open(DA_TEST_DATA_DIR);
    ASSERT_TRUE(lib) << lib.error().message;
    // Collects errors across the whole library rather than stopping at the bad scene. The size
    // assertion below also guards the access to errors[0].
    const auto errors = lib->validate_all();
    // broken.json is broken on purpose, and only there.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("scenes/broken.json:3:"));
}

} // namespace
} // namespace core_test
