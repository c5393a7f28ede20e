// src/platform/json/json.h
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/result.h"

namespace engine::content {

namespace detail {
struct NodeAccess;
} // namespace detail

// One value of a content document (scene, template, automation request).
// Parsed values remember where they start in the source, so a loader can
// name the line of whatever it rejects. A value type: copies are deep,
// moves are cheap.
class Node {
public:
    // Int holds every integer that fits int64; any other number is Float.
    enum class Kind { Null, Bool, Int, Float, String, Array, Object };

    using Member = std::pair<std::string, Node>;

    Node() = default; // null
    Node(bool value);
    Node(int value);
    Node(std::int64_t value);
    Node(double value);
    Node(float value);
    Node(std::string value);
    Node(const char* value); // nullptr reads as ""

    static Node array();
    static Node object();

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    // 1-based position of the value's first character in its source (a
    // column counts UTF-8 characters); 0 for nodes built in code.
    int line() const { return m_line; }
    int column() const { return m_column; }

    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    bool is_int() const { return kind() == Kind::Int; }
    bool is_number() const { return kind() == Kind::Int || kind() == Kind::Float; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    // Callers check the kind first; a wrong kind reads false, 0 or empty.
    bool as_bool() const;
    std::int64_t as_int() const; // Int only: a Float reads 0
    double as_number() const; // Int or Float
    const std::string& as_string() const;
    const std::vector<Node>& items() const; // array entries
    const std::vector<Member>& members() const; // object members in source order

    // The member with that key, or nullptr (also when this is not an object).
    const Node* find(std::string_view key) const;

    // In-place editing of a tree, positions kept: the i-th entry of an array
    // or the value of the i-th member of an object; nullptr when out of range
    // or of another kind.
    Node* item_at(std::size_t i);
    Node* member_at(std::size_t i);

    // Object builder: adds the member, or replaces the value of an existing
    // key in place. A node that is not an object becomes an empty one first.
    Node& set(std::string key, Node value);
    // Array builder: appends. A node that is not an array becomes an empty one first.
    Node& push(Node value);

    // The kind as content authors read it: "null", "bool", "integer",
    // "number", "text", "list", "object".
    const char* kind_name() const { return kind_name(kind()); }
    static const char* kind_name(Kind kind);

    // Same kind and value, recursively; positions are ignored. Int 1 and
    // Float 1.0 differ.
    friend bool operator==(const Node& a, const Node& b) { return a.m_value == b.m_value; }

private:
    friend struct detail::NodeAccess;

    // Alternatives in Kind order.
    std::variant<std::monostate, bool, std::int64_t, double, std::string, std::vector<Node>,
        std::vector<Member>>
        m_value;
    int m_line = 0;
    int m_column = 0;
};

// Parses one JSON value. Content may hold // and /* */ comments and trailing
// commas; NaN and Infinity are not numbers; duplicate keys, text after the
// value and nesting deeper than 256 are errors. Errors read
// "<source_name>:<line>:<column>: <what>".
Result<Node> parse(std::string_view text, std::string_view source_name);

// A whole file as text; the error is only why it cannot be read ("a
// folder", or the system's reason), for the caller to say which file.
Result<std::string> read_text(const std::filesystem::path& file);

// Reads and parses a file; display_name stands for it in every message,
// including the one for an unreadable file.
Result<Node> parse_file(const std::filesystem::path& file, std::string_view display_name);

// Compact one-line JSON. Floats are written shortest-exact (and always with a
// '.' or exponent, so they read back as Float); non-finite floats as null;
// invalid UTF-8 in text becomes U+FFFD, so the output is always valid.
std::string write(const Node& node);

// The same, indented by two spaces per level, no trailing newline.
std::string write_pretty(const Node& node);

// Text as it may appear inside a one-line message: control characters
// (a key or name holding "\n", say) written as escapes.
std::string one_line(std::string_view text);

} // namespace engine::content
