/*
 * Checks reading JSON text into Node trees and writing them back: positions, error messages,
 * number kinds, output text and nodes built by hand. Text goes through parse or parse_file, which
 * return a Node or an error whose message starts with the source name passed in; write and
 * write_pretty turn nodes into text again. Several tests close the circle by parsing what was
 * written and comparing it with the start. The tests share no state, and the last one alone reads
 * from disk.
 */
#include "platform/json/json.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <ostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using engine::content::Node;
using engine::content::parse;
using engine::content::parse_file;
using engine::content::write;
using engine::content::write_pretty;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Kind = Node::Kind;

// On a parse error this records a failure but does not stop the test: the caller gets a null Node,
// whose lists read as empty. Callers should therefore assert the size before they index into the
// result.
Node parse_ok(std::string_view text)
{
    auto r = parse(text, "test.json");
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r ? *r : Node();
}

// Gives depth opening brackets and as many closing ones, so nested(2) is "[[]]".
std::string nested(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[')
        + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonPositions, NestedValuesKnowWhereTheyStart)
{
    const std::string text = "// scene\n"
                             "{\n"
                             "  \"name\": \"Car\",\n"
                             "  /* pos */ \"pos\": [1, -2.5, 3e2],\n"
                             "  \"\xC3\xA9\": true,\n" // a two-byte key: columns count characters
                             "  \"esc\": \"a\\\"b\\\\\",\n"
                             "  \"kids\": [{\"n\": null}, false],\n"
                             "  /* two\n"
                             "  lines */ \"last\": 0\n"
                             "}\n";
    const Node root = parse_ok(text);
    ASSERT_TRUE(root.is_object());

    struct Expect {
        const Node* node;
        int line, column;
    };
    // These point into root's tree, so root must outlive them.
    const Node& pos = *root.find("pos");
    const Node& kids = *root.find("kids");
    ASSERT_EQ(pos.items().size(), 3u);
    ASSERT_EQ(kids.items().size(), 2u);
    const Expect expects[] = {
        { &root, 2, 1 },
        { root.find("name"), 3, 11 },
        { &pos, 4, 20 },
        { &pos.items()[0], 4, 21 },
        { &pos.items()[1], 4, 24 },
        { &pos.items()[2], 4, 30 },
        { root.find("\xC3\xA9"), 5, 8 },
        { root.find("esc"), 6, 10 },
        { &kids, 7, 11 },
        { &kids.items()[0], 7, 12 },
        { kids.items()[0].find("n"), 7, 18 },
        { &kids.items()[1], 7, 25 },
        { root.find("last"), 9, 20 },
    };
    for (const auto& e : expects) {
        // A key that is not found gives a null pointer; this stops the test before it is
        // dereferenced.
        ASSERT_NE(e.node, nullptr);
        EXPECT_EQ(e.node->line(), e.line) << write(*e.node);
        EXPECT_EQ(e.node->column(), e.column) << write(*e.node);
    }
    EXPECT_EQ(root.find("esc")->as_string(), "a\"b\\");
}

// Columns must stay right far into a line where bytes and characters drift apart. Entry i starts
// at column 2 + 10 * i, so entry 999 is at 9992; counted in bytes it would be at 10991.
TEST(JsonPositions, OneLongLineKeepsCounting)
{
    std::string text = "[";
    for (int i = 0; i < 1000; ++i)
        text += "\"\\u00e9\xC3\xA9\",";
    text += "7]";
    const Node root = parse_ok(text);
    ASSERT_EQ(root.items().size(), 1001u);
    // Each entry is 11 bytes but 10 characters, comma included.
    EXPECT_EQ(root.items()[999].column(), 2 + 999 * 10);
    EXPECT_EQ(root.items()[1000].column(), 2 + 1000 * 10);

    const Node indented = parse_ok("[\n\t\r            \t 5]"); // long runs of blanks are skipped by words
    // The tab, the carriage return and each blank count as one column, and a carriage return alone
    // does not start a new line. Sixteen such characters precede the 5, which puts it at column
    // 17.
    EXPECT_EQ(indented.items()[0].line(), 2);
    EXPECT_EQ(indented.items()[0].column(), 17);
}

struct Bad {
    const char* name;
    // A std::string and not a C string, because one row has a NUL inside its text.
    std::string text;
    int line, column;
    const char* what;

    friend void PrintTo(const Bad& b, std::ostream* os) { *os << b.name; }
};

std::string object_with_duplicate_after(int members)
{
    std::string text = "{";
    for (int i = 0; i < members; ++i)
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",\n";
    return text + "\"k3\": 0}";
}

class JsonErrors : public ::testing::TestWithParam<Bad> { };

TEST_P(JsonErrors, NameTheLineAndWhatIsWrong)
{
    const Bad& b = GetParam();
    auto r = parse(b.text, "scenes/a.json");
    ASSERT_FALSE(r);
    // The closing ": " makes the column exact. Without it, an expected column 1 would also match
    // 12.
    const std::string where
        = "scenes/a.json:" + std::to_string(b.line) + ":" + std::to_string(b.column) + ": ";
    EXPECT_THAT(r.error().message, StartsWith(where));
    EXPECT_THAT(r.error().message, HasSubstr(b.what));
}

// The position is where the reader finds the trouble. A missing comma is reported at the next
// token, an unterminated string just past the last character, a bad escape at its backslash, and a
// duplicate at the second key. The NUL row passes its length of 4, since the literal would
// otherwise end at the NUL and the row would test a plain "{}".
INSTANTIATE_TEST_SUITE_P(Table, JsonErrors,
    ::testing::Values(Bad { "missing_comma", "{\n  \"a\": 1\n  \"b\": 2\n}", 3, 3, "missing ',' or '}'" },
        Bad { "missing_comma_in_list", "[1\n 2]", 2, 2, "missing ',' or ']'" },
        Bad { "missing_colon", "{\"a\" 1}", 1, 6, "missing ':'" },
        Bad { "unterminated_string", "{\n  \"a\": \"abc", 2, 12, "unterminated string" },
        Bad { "newline_in_string", "[\"abc\ndef\"]", 1, 6, "control character" },
        Bad { "duplicate_key", "{\n \"a\": 1,\n \"a\": 2\n}", 3, 2, "duplicate key \"a\"" },
        Bad {
            "duplicate_key_in_large_object", object_with_duplicate_after(40), 41, 1, "duplicate key \"k3\"" },
        Bad { "trailing_garbage", "{}\n x", 2, 2, "unexpected text after the value" },
        Bad { "second_value", "1 2", 1, 3, "unexpected text after the value" },
        Bad { "text_after_nul", std::string("{}\0x", 4), 1, 3, "unexpected text after the value" },
        Bad { "empty", "", 1, 1, "empty input" },
        Bad { "only_a_comment", "// nothing\n", 2, 1, "empty input" },
        Bad { "too_deep", nested(257), 1, 257, "deeper than 256" },
        Bad { "invalid_escape", "[\"a\\qb\"]", 1, 4, "invalid escape" },
        Bad { "bad_unicode_escape", "[\"\\u12G4\"]", 1, 3, "hex digits" },
        Bad { "bare_nan", "{\"x\": NaN}", 1, 7, "NaN" },
        Bad { "infinity", "[1, -Infinity]", 1, 6, "Infinity" },
        Bad { "invalid_utf8", "[\"\xFF\"]", 1, 3, "UTF-8" },
        Bad { "unclosed_comment", "[1 /* open", 1, 11, "unterminated /* comment" },
        Bad { "stray_slash", "[1 / 2]", 1, 5, "stray '/'" }),
    [](const auto& row) { return std::string(row.param.name); });

// A byte order mark, both comment styles and trailing commas are accepted on reading and leave no
// trace in the output. 256 levels are the deepest accepted; the error table has 257 refused.
TEST(JsonParse, AcceptsContentExtensionsAndTheDeepestNesting)
{
    EXPECT_EQ(
        write(parse_ok("\xEF\xBB\xBF/* c */ {\"a\": [1, 2,], // x\n \"b\": {},}")), "{\"a\":[1,2],\"b\":{}}");
    EXPECT_TRUE(parse_ok(nested(256)).is_array());
}

TEST(JsonParse, IntegersThatFitInt64AreInt)
{
    struct Case {
        const char* text;
        Kind kind;
        double value;
    };
    // The rows stand on both sides of the int64 limits: one step beyond either turns the number
    // into a Float. Two more lie at or past 32-bit limits and must stay Int. A decimal point or an
    // exponent makes a Float even when the value is whole.
    const Case cases[] = {
        { "9223372036854775807", Kind::Int, 9223372036854775807.0 },
        { "-9223372036854775808", Kind::Int, -9223372036854775808.0 },
        { "9223372036854775808", Kind::Float, 9223372036854775808.0 },
        { "-9223372036854775809", Kind::Float, -9223372036854775809.0 },
        { "4294967295", Kind::Int, 4294967295.0 },
        { "-2147483649", Kind::Int, -2147483649.0 },
        { "-0", Kind::Int, 0.0 },
        { "1.0", Kind::Float, 1.0 },
        { "1e2", Kind::Float, 100.0 },
    };
    for (const auto& c : cases) {
        const Node n = parse_ok(c.text);
        EXPECT_EQ(n.kind(), c.kind) << c.text;
        EXPECT_EQ(n.as_number(), c.value) << c.text;
    }
    // As doubles, 9223372036854775807 and 9223372036854775808 are the same value, so the table
    // cannot show a lost last digit. Reading the limits as integers can.
    EXPECT_EQ(parse_ok("9223372036854775807").as_int(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parse_ok("-9223372036854775808").as_int(), std::numeric_limits<std::int64_t>::min());
}

// These texts are already in the writer's own form, so the output must equal the input byte for
// byte. That covers member order, which is kept and not sorted, an empty key, the sign of -0.0,
// the ".0" that marks a Float, and non-ASCII text written as it is.
TEST(JsonWrite, CanonicalTextRoundTrips)
{
    const char* texts[] = {
        "{\"z\":1,\"a\":[true,false,null],\"m\":{\"\":\"x\"}}",
        "[0.1,-0.0,1e300,5e-324,1.0,123456.789,-1.5e-7]",
        "[\"\\u0001\\n\\t\\\"\\\\\",\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"]",
        "[[],{},\"\"]",
    };
    for (const char* t : texts)
        EXPECT_EQ(write(parse_ok(t)), t);
}

TEST(JsonWrite, FloatsReadBackBitForBit)
{
    // Includes the largest finite double, the smallest normal one and several below it.
    // 9007199254740993 has no exact double and is stored as 9007199254740992, a whole number that
    // must still read back as a Float.
    const double values[] = { 0.1 + 0.2, 1.0 / 3.0, DBL_MAX, DBL_MIN, 4.9406564584124654e-324,
        9007199254740993.0, -2.2250738585072009e-308, 1e23, 5e-310, 0.3f };
    for (double v : values) {
        const std::string text = write(Node(v));
        const Node back = parse_ok(text);
        EXPECT_EQ(back.kind(), Kind::Float) << text;
        const double got = back.as_number();
        // Compares the bytes, so even a difference in the last bit of the number fails.
        EXPECT_EQ(std::memcmp(&got, &v, sizeof v), 0) << text;
    }
    // The writer picks the short text that reads back to the same double, not the longer exact
    // decimal expansion.
    EXPECT_EQ(write(Node(0.1)), "0.1");
}

// Nodes can hold text and numbers that JSON cannot express. Invalid UTF-8 bytes come out as the
// replacement character U+FFFD, in keys as well as values, and NaN and infinity come out as null.
TEST(JsonWrite, OutputIsAlwaysValidJson)
{
    // Each bad byte gives one replacement, so the cut-off pair E2 82 gives two. The literals are
    // split because a hex escape takes in every hex digit after it, and the b would become part of
    // \xFF.
    EXPECT_EQ(write(Node(std::string("a\xFF"
                                     "b\xE2\x82"))),
        "\"a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD\xEF\xBF\xBD\"");
    EXPECT_EQ(
        write(Node(std::string("\xED\xA0\x80"))), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""); // a surrogate
    // The length is passed so that the string keeps its NUL and the b after it.
    EXPECT_EQ(write(Node(std::string("a\0b", 3))), "\"a\\u0000b\"");
    EXPECT_EQ(write(Node::object().set("\xC0", 1)), "{\"\xEF\xBF\xBD\":1}");
    Node floats = Node::array();
    floats.push(std::numeric_limits<double>::quiet_NaN()).push(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(write(floats), "[null,null]");
}

// Each level is indented by two blanks, an empty object stays on its line as {}, and no newline
// follows the end.
TEST(JsonWrite, PrettyIsIndentedAndReadsBack)
{
    const Node n = parse_ok("{\"a\":[1,2],\"b\":{},\"c\":{\"d\":\"x\"}}");
    const std::string pretty = write_pretty(n);
    EXPECT_EQ(
        pretty, "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {},\n  \"c\": {\n    \"d\": \"x\"\n  }\n}");
    // The two trees have their values on different lines, so this also shows that equality takes
    // no account of positions.
    EXPECT_EQ(parse_ok(pretty), n);
}

// A tree built by hand must equal the one parsed from the same content, and this needs equal
// number kinds too: [1] and [1.0] are different.
TEST(JsonBuilder, BuildsWhatParsingReads)
{
    Node pos = Node::array();
    pos.push(1).push(2.5).push(std::int64_t { -3 });
    Node built = Node::object();
    built.set("name", "Car")
        .set("tag", std::string("Player"))
        .set("on", true)
        .set("pos", pos)
        .set("none", Node());
    built.set("tag", "Untagged"); // replaces in place, order kept

    const Node parsed
        = parse_ok("{\"name\":\"Car\",\"tag\":\"Untagged\",\"on\":true,\"pos\":[1,2.5,-3],\"none\":null}");
    EXPECT_EQ(built, parsed);
    // Setting "tag" a second time changed its value without adding a member, so five remain and
    // "tag" is still the second.
    EXPECT_EQ(built.members().size(), 5u);
    EXPECT_EQ(built.members()[1].first, "tag");
    EXPECT_EQ(built.line(), 0);
    EXPECT_EQ(built.find("pos")->line(), 0);
    EXPECT_EQ(built.find("missing"), nullptr);
    EXPECT_NE(parse_ok("[1]"), parse_ok("[1.0]"));

    // A default Node is null and becomes a list with its first push.
    Node grows;
    grows.push("first");
    EXPECT_TRUE(grows.is_array());
    EXPECT_EQ(write(grows), "[\"first\"]");
    grows.set("k", 1); // a builder call of the other kind starts over
    EXPECT_EQ(write(grows), "{\"k\":1}");
}

// Reading a node as another kind gives an empty value instead of an error, and text is not
// converted: "7" reads as 0. Among numbers it works one way: an Int can be read as a double, but
// the Float 2.0 gives 0 from as_int.
TEST(JsonBuilder, WrongKindReadsEmpty)
{
    const Node text("7");
    EXPECT_FALSE(text.as_bool());
    EXPECT_EQ(text.as_int(), 0);
    EXPECT_EQ(text.as_number(), 0.0);
    EXPECT_TRUE(text.items().empty());
    EXPECT_TRUE(text.members().empty());
    EXPECT_EQ(text.find("7"), nullptr);
    EXPECT_EQ(Node(2.0).as_int(), 0);
    EXPECT_EQ(Node(2).as_number(), 2.0);
    EXPECT_TRUE(Node(2).is_number());
    EXPECT_EQ(Node(true).as_string(), "");
    // A null C string is accepted and reads as empty text.
    EXPECT_EQ(Node(static_cast<const char*>(nullptr)).as_string(), "");

    const std::pair<Node, const char*> names[]
        = { { Node(), "null" }, { Node(false), "bool" }, { Node(1), "integer" }, { Node(1.5f), "number" },
              { Node("x"), "text" }, { Node::array(), "list" }, { Node::object(), "object" } };
    for (const auto& [node, name] : names)
        EXPECT_STREQ(node.kind_name(), name);
}

// The first argument of parse_file is the path to open, the second the name that appears in
// errors, so messages do not show the temporary directory.
TEST(JsonFile, ReadsAFileAndNamesItInErrors)
{
    const std::string path = ::testing::TempDir() + "content_json_test.json";
    {
        // The inner block closes the stream, so the text is on disk before it is read. Binary mode
        // keeps each newline a single byte on every platform.
        std::ofstream out(path, std::ios::binary);
        out << "{\n  \"a\": 1,\n  \"a\": 2\n}\n";
    }
    auto bad = parse_file(path, "scenes/dup.json");
    ASSERT_FALSE(bad);
    EXPECT_THAT(bad.error().message, StartsWith("scenes/dup.json:3:3: duplicate key"));

    auto missing = parse_file(::testing::TempDir() + "no_such_file.json", "scenes/none.json");
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error().message, StartsWith("scenes/none.json: cannot be read"));

    // On some systems a directory can be opened like a file and fails just when it is read. It
    // must give the same error as a file that is not there.
    auto dir = parse_file(::testing::TempDir(), "scenes");
    ASSERT_FALSE(dir);
    EXPECT_THAT(dir.error().message, StartsWith("scenes: cannot be read"));
}

} // namespace
