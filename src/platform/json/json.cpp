/*
 * Turns JSON text into a tree of Node values and such trees back into text. When parsing,
 * RapidJSON pulls characters from a TextStream, which tracks the line, and pushes events into a
 * TreeBuilder, which asks that same stream where the token just read began. Finished values gather
 * on a stack until their container closes, and the last one left is the root. A failure ends in
 * one message with source name, line and column, worded by the builder when it stopped the parse
 * and by describe otherwise. Writing walks the tree recursively into a compact or an indented
 * RapidJSON writer, replacing what JSON cannot hold.
 */
#include "platform/json/json.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>

#include <rapidjson/error/error.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace engine::content {

namespace detail {

// Lets the builder fill a Node's private fields without public setters. items and members use
// std::get, which throws on another kind, so they are called only on a node just made by
// Node::array or Node::object.
struct NodeAccess {
    static void place(Node& n, int line, int column)
    {
        n.m_line = line;
        n.m_column = column;
    }
    static std::vector<Node>& items(Node& n) { return std::get<std::vector<Node>>(n.m_value); }
    static std::vector<Node::Member>& members(Node& n)
    {
        return std::get<std::vector<Node::Member>>(n.m_value);
    }
};

} // namespace detail

namespace {

using detail::NodeAccess;

// Bounds the recursion as well as the input: RapidJSON's recursive parser and write_node both go
// one call deeper per level of a parsed tree.
constexpr int max_depth = 256;

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The characters number_start scans back over. It works because nothing that can stand directly
// before a number (a bracket, comma, colon, whitespace or the '/' ending a comment) is in this
// set.
bool is_number_char(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

struct Position {
    int line = 1;
    int column = 1;
};

// UTF-8 characters in [from, to): every byte that is not a continuation.
int characters(const char* from, const char* to)
{
    constexpr std::uint64_t high_bits = 0x8080808080808080ull;
    int n = 0;
    std::uint64_t word = 0;
    // Eight bytes with no high bit set are eight ASCII characters, so they count at once. The
    // first word with a high bit hands the rest to the byte loop, where "é" (C3 A9) counts 1
    // because A9 is a continuation. memcpy keeps the unaligned read legal.
    while (to - from >= 8 && (std::memcpy(&word, from, 8), (word & high_bits) == 0)) {
        from += 8;
        n += 8;
    }
    for (; from != to; ++from)
        n += is_continuation(*from) ? 0 : 1;
    return n;
}

// Line and column of any byte offset, for error messages.
Position position_of(std::string_view text, std::size_t offset)
{
    // An offset past the end is read as the end, so the scan and the column count stay inside the
    // text.
    offset = std::min(offset, text.size());
    Position p;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++p.line;
            line_start = i + 1;
        }
    }
    p.column = 1 + characters(text.data() + line_start, text.data() + offset);
    return p;
}

// RapidJSON input stream over a string_view that counts lines as they are
// read. Columns are counted on demand from the start of the line (or from
// the previous position asked for on it, so one long line stays linear).
class TextStream {
public:
    using Ch = char;

    // Keeps pointers into the text and no copy, so the text must outlive the stream.
    explicit TextStream(std::string_view text)
        : m_begin(text.data())
        , m_p(text.data())
        , m_end(text.data() + text.size())
        , m_line_start(text.data())
        , m_counted_to(text.data())
    {
    }

    // RapidJSON expects a NUL at the end of input. Producing it here means the view needs no
    // terminator, but a real NUL in the text looks the same, which parse sorts out afterwards.
    Ch Peek() const { return m_p != m_end ? *m_p : '\0'; }
    Ch Take()
    {
        // Taking at the end does not advance, so Tell never exceeds the text's size.
        if (m_p == m_end)
            return '\0';
        const Ch c = *m_p++;
        if (c == '\n')
            new_line(m_p);
        return c;
    }
    std::size_t Tell() const { return static_cast<std::size_t>(m_p - m_begin); }

    // Output side, required by the concept; never used without in-situ parsing.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) { }
    void Flush() { }
    std::size_t PutEnd(Ch*) { return 0; }

    // Found by argument-dependent lookup in place of the reader's generic
    // one-character-at-a-time version. Indentation comes in long runs of
    // spaces: eight at a time.
    friend void SkipWhitespace(TextStream& s)
    {
        // The first character in memory is the lowest byte of the word only on a little-endian
        // machine, and countr_zero below relies on that.
        static_assert(std::endian::native == std::endian::little);
        constexpr std::uint64_t spaces = 0x2020202020202020ull;
        const Ch* p = s.m_p;
        for (;;) {
            while (s.m_end - p >= 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, p, 8);
                const std::uint64_t other = word ^ spaces; // zero bytes are spaces
                if (other != 0) {
                    // The lowest set bit lies in the first byte that is not a space. With three
                    // spaces and then a quote, other is zero in its low 24 bits and has bit 25
                    // set, and 25 / 8 skips 3 bytes.
                    p += std::countr_zero(other) / 8;
                    break;
                }
                p += 8;
            }
            if (p == s.m_end)
                break;
            // Reached with a byte that is not a space, or with fewer than eight bytes left. After
            // a newline the outer loop tries whole words again, which suits the next line's
            // indentation.
            const Ch c = *p;
            if (c == '\n')
                s.new_line(p + 1);
            else if (c != ' ' && c != '\r' && c != '\t')
                break;
            ++p;
        }
        // The scan ran on a local pointer; until this store the stream still stands at the old
        // place.
        s.m_p = p;
    }

    // Position of a byte on the current line (tokens never span lines).
    Position position_at(std::size_t offset)
    {
        const Ch* at = m_begin + offset;
        if (at < m_line_start) // not expected; stay correct anyway
            return position_of(std::string_view(m_begin, static_cast<std::size_t>(m_end - m_begin)), offset);
        // The remembered column is of use only for later bytes, since counting runs forward.
        if (at < m_counted_to) { // before the last answer: count from the line start
            m_counted_to = m_line_start;
            m_counted_column = 1;
        }
        // On an ASCII line where offset 4 was answered as column 5, asking for offset 10 counts
        // just the six bytes between and gives 11.
        m_counted_column += characters(m_counted_to, at);
        m_counted_to = at;
        return { m_line, m_counted_column };
    }

private:
    // start is the first byte after the newline. Take and SkipWhitespace both have to call this
    // for each newline they pass, or later positions would name the wrong line.
    void new_line(const Ch* start)
    {
        ++m_line;
        m_line_start = start;
        m_counted_to = start;
        m_counted_column = 1;
    }

    const Ch* m_begin;
    const Ch* m_p;
    const Ch* m_end;
    int m_line = 1;
    const Ch* m_line_start;
    // Pairs with m_counted_column, which is the column of this very byte; the two must change
    // together.
    const Ch* m_counted_to;
    int m_counted_column = 1;
};

// Builds the Node tree from RapidJSON's SAX events. Finished values wait on
// one stack until their container closes, so every container is allocated
// once at its final size. Values get the position of their first
// character: containers from the bracket just read, scalars by scanning back
// over the token that just ended.
class TreeBuilder {
public:
    // text must be the same view the stream reads, because offsets from Tell index into m_text.
    // The stream is held by reference and must outlive the builder.
    TreeBuilder(std::string_view text, TextStream& stream)
        : m_text(text)
        , m_stream(stream)
    {
        m_values.reserve(256);
        m_keys.reserve(256);
        m_open.reserve(32);
    }

    // The reader reports a literal after consuming it, so its start is its length back from the
    // current position: 4 bytes for null and true, 5 for false.
    bool Null() { return add(Node(), token_start(4)); }
    bool Bool(bool b) { return add(b, token_start(b ? 4 : 5)); }
    bool Int(int i) { return add(i, number_start()); }
    // Node has no unsigned constructor; every unsigned value fits int64, so the cast loses
    // nothing.
    bool Uint(unsigned u) { return add(static_cast<std::int64_t>(u), number_start()); }
    bool Int64(std::int64_t i) { return add(i, number_start()); }
    bool Uint64(std::uint64_t u)
    {
        // 5000000000 stays an Int, while 18446744073709551615 is beyond int64 and becomes a Float,
        // rounded to the nearest double.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return add(static_cast<double>(u), number_start());
        return add(static_cast<std::int64_t>(u), number_start());
    }
    bool Double(double d) { return add(d, number_start()); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; } // not enabled
    bool String(const char* s, rapidjson::SizeType length, bool)
    {
        return add(std::string(s, length), string_start());
    }

    bool StartObject() { return open(); }
    bool Key(const char* s, rapidjson::SizeType length, bool)
    {
        const std::string_view key(s, length);
        // The check comes before the key is stored, otherwise the key would find itself.
        if (is_duplicate(key))
            return stop(string_start(), fmt::format("duplicate key \"{}\"", one_line(key)));
        m_keys.emplace_back(key);
        // is_duplicate may have just built the index from the keys before this one, so the new key
        // still has to be added.
        if (m_open.back().index)
            m_open.back().index->emplace(key);
        return true;
    }
    bool EndObject(rapidjson::SizeType count)
    {
        Node object = Node::object();
        auto& members = NodeAccess::members(object);
        members.reserve(count);
        // Inner containers have already folded into single values, so the top count entries of
        // both stacks are this object's. At the end of {"a":1,"b":[2,3]} the count is 2: the keys
        // are a and b, the values 1 and the finished list.
        const std::size_t values = m_values.size() - count;
        const std::size_t keys = m_keys.size() - count;
        for (std::size_t i = 0; i < count; ++i)
            members.emplace_back(std::move(m_keys[keys + i]), std::move(m_values[values + i]));
        // The key stack is cut back here, the value stack in close, so the enclosing object finds
        // its own keys on top again.
        m_keys.resize(keys);
        return close(std::move(object), values);
    }
    bool StartArray() { return open(); }
    bool EndArray(rapidjson::SizeType count)
    {
        Node array = Node::array();
        auto& items = NodeAccess::items(array);
        const std::size_t values = m_values.size() - count;
        // Moves the entries in source order into a vector sized once. The emptied nodes stay on
        // the stack until close drops them.
        items.assign(std::make_move_iterator(m_values.begin() + static_cast<std::ptrdiff_t>(values)),
            std::make_move_iterator(m_values.end()));
        return close(std::move(array), values);
    }

    // After a successful parse the stack holds just the root. It is moved out, so this can be
    // called once.
    Node take_root() { return m_values.empty() ? Node() : std::move(m_values.back()); }

    // Set when a handler call stopped the parse.
    const std::string& error() const { return m_error; }
    Position error_position() const { return m_error_position; }

private:
    struct Open {
        // Kept from the opening bracket, because by the time the container is added the stream
        // stands behind its closing one.
        Position start;
        std::size_t first_key; // this object's keys in m_keys start here
        // Built once an object grows past a few members, so duplicate
        // checks stay linear in the object's size.
        std::unique_ptr<std::unordered_set<std::string>> index;
    };

    // Works on the innermost open object, so the same key may appear in a nested one. Up to 15
    // stored keys are compared one by one; when the 17th key arrives, the 16 before it go into a
    // set that serves the rest of the object.
    bool is_duplicate(std::string_view key)
    {
        Open& top = m_open.back();
        if (top.index)
            return top.index->count(std::string(key)) != 0;
        const std::size_t n = m_keys.size() - top.first_key;
        if (n >= 16) {
            top.index = std::make_unique<std::unordered_set<std::string>>(
                m_keys.begin() + static_cast<std::ptrdiff_t>(top.first_key), m_keys.end());
            return top.index->count(std::string(key)) != 0;
        }
        for (std::size_t i = top.first_key; i < m_keys.size(); ++i)
            if (m_keys[i] == key)
                return true;
        return false;
    }

    // The token of `bytes` bytes that ends at the current position.
    Position token_start(std::size_t bytes)
    {
        const std::size_t end = m_stream.Tell();
        // The min keeps the unsigned subtraction from wrapping below zero.
        return m_stream.position_at(end - std::min(bytes, end));
    }

    Position number_start()
    {
        // A number has no fixed length, so the scan runs back to the first foreign character. In
        // [1,-2.5e3] the number ends at offset 9 and the scan stops behind the comma, at offset 3,
        // which is column 4.
        std::size_t start = m_stream.Tell();
        while (start > 0 && is_number_char(m_text[start - 1]))
            --start;
        return m_stream.position_at(start);
    }

    // The opening quote of the string that ends at the current position: the
    // nearest earlier quote not escaped by an odd run of backslashes.
    Position string_start()
    {
        const std::size_t end = m_stream.Tell();
        std::size_t q = end >= 1 ? end - 1 : 0; // closing quote
        while (q > 0) {
            --q;
            if (m_text[q] != '"')
                continue;
            // In "a\"b" the quote at offset 3 follows one backslash, an odd run, so it belongs to
            // the text and the scan goes on to offset 0. An even run is made of escaped
            // backslashes and leaves the quote unescaped.
            std::size_t slashes = 0;
            while (slashes < q && m_text[q - 1 - slashes] == '\\')
                ++slashes;
            if (slashes % 2 == 0)
                break;
        }
        return m_stream.position_at(q);
    }

    bool open()
    {
        // Tested before pushing, so 256 open containers are accepted and the 257th is refused at
        // its own bracket.
        if (m_open.size() >= max_depth)
            return stop(token_start(1), fmt::format("nested deeper than {} levels", max_depth));
        // The current key count marks where this object's keys will begin; arrays record it too
        // but do not use it.
        m_open.push_back(Open { token_start(1), m_keys.size(), {} });
        return true;
    }

    bool close(Node container, std::size_t first_value)
    {
        // The children, already moved out, must leave the stack before the container is added, so
        // that it takes their place as one value of its parent.
        m_values.resize(first_value);
        const Position p = m_open.back().start;
        m_open.pop_back();
        return add(std::move(container), p);
    }

    template <class T> bool add(T&& value, Position p)
    {
        // Builds the Node in place from whatever the event carried, then stamps the position. A
        // container arrives as a finished Node and is moved in.
        NodeAccess::place(m_values.emplace_back(std::forward<T>(value)), p.line, p.column);
        return true;
    }

    // Returning false from an event makes RapidJSON give up with kParseErrorTermination. parse
    // then takes the message and position stored here in place of the reader's own.
    bool stop(Position p, std::string message)
    {
        m_error = std::move(message);
        m_error_position = p;
        return false;
    }

    std::string_view m_text;
    TextStream& m_stream;
    std::vector<Node> m_values;
    std::vector<std::string> m_keys;
    std::vector<Open> m_open;
    std::string m_error;
    Position m_error_position;
};

bool starts_with_any(std::string_view s, std::initializer_list<std::string_view> prefixes)
{
    // substr shortens to what is there, so text shorter than a prefix simply does not match.
    for (auto p : prefixes)
        if (s.substr(0, p.size()) == p)
            return true;
    return false;
}

// What went wrong at `offset`, in a content author's words.
std::string describe(rapidjson::ParseErrorCode code, std::string_view text, std::size_t offset)
{
    // An offset at or past the end gives an empty rest, which is why the cases below test for
    // empty before looking at its first character.
    const std::string_view rest = offset < text.size() ? text.substr(offset) : std::string_view();
    switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
        return "empty input: expected a value";
    case rapidjson::kParseErrorDocumentRootNotSingular:
        return "unexpected text after the value";
    case rapidjson::kParseErrorValueInvalid:
        if (starts_with_any(rest, { "NaN", "Inf", "-Inf", "-NaN", "+" }))
            return "invalid value (NaN, Infinity and '+' are not JSON numbers)";
        return "invalid value";
    case rapidjson::kParseErrorObjectMissName:
        return "missing member name";
    case rapidjson::kParseErrorObjectMissColon:
        return "missing ':' after member name";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
        return "missing ',' or '}'";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
        return "missing ',' or ']'";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
        return "invalid \\u escape: expected four hex digits";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
        return "invalid \\u escape: unpaired UTF-16 surrogate";
    case rapidjson::kParseErrorStringEscapeInvalid:
        // Two mistakes are told apart by the byte at the offset: a backslash begins a bad escape,
        // anything else is reported as a raw control character.
        if (!rest.empty() && rest.front() == '\\')
            return "invalid escape in string";
        return "control character in string (write it as an escape)";
    case rapidjson::kParseErrorStringMissQuotationMark:
        return "unterminated string";
    case rapidjson::kParseErrorStringInvalidEncoding:
        return "invalid UTF-8 in string";
    case rapidjson::kParseErrorNumberTooBig:
        return "number too big";
    case rapidjson::kParseErrorNumberMissFraction:
        return "missing digits after '.'";
    case rapidjson::kParseErrorNumberMissExponent:
        return "missing digits in exponent";
    case rapidjson::kParseErrorUnspecificSyntaxError:
        // Only comments raise it: input ended inside one, or a lone '/'.
        if (rest.empty() || rest.front() == '\0')
            return "unterminated /* comment";
        return "stray '/': comments start with // or /*";
    default:
        return "syntax error";
    }
}

// Encoding validation makes the reader reject malformed UTF-8 in strings instead of passing it on,
// and full precision lets a double written by write read back as the same value. NaN and Infinity
// are refused because their flag is not set.
constexpr unsigned parse_flags = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag
    | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;

// Length of the valid UTF-8 sequence at s[i], or 0 if there is none.
std::size_t utf8_sequence(std::string_view s, std::size_t i)
{
    // i must be less than s.size(), as the first byte is read unchecked.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    // Only the second byte ever has a narrower range. ED A0 80 would encode the surrogate U+D800:
    // ED lowers hi to 9F, A0 is above it, and the result is 0. E2 82 AC passes with 3.
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0; // overlong
        if (c == 0xED)
            hi = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90; // overlong
        if (c == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    // The length test has to come first: it keeps b(i + 1) from reading past a sequence cut off by
    // the end of the text.
    if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (!is_continuation(s[i + k]))
            return 0;
    return n;
}

template <class Writer> void write_text(Writer& w, const std::string& s, bool key)
{
    // A first pass only checks, so valid text goes to the writer without a copy. An invalid byte
    // gives n = 0, and the cleared flag ends the loop, as i no longer moves.
    bool valid = true;
    for (std::size_t i = 0; i < s.size() && valid;) {
        const std::size_t n = utf8_sequence(s, i);
        valid = n != 0;
        i += n;
    }
    std::string fixed;
    const std::string* out = &s;
    if (!valid) {
        fixed.reserve(s.size() + 8);
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t n = utf8_sequence(s, i);
            if (n == 0) {
                // Each bad byte becomes one replacement character and the scan resumes at the next
                // byte. C3 followed by "(" gives U+FFFD and "(", while a cut-off E2 82 gives two.
                fixed += "\xEF\xBF\xBD"; // U+FFFD
                ++i;
            } else {
                fixed.append(s, i, n);
                i += n;
            }
        }
        out = &fixed;
    }
    // The length is passed along, so text holding a NUL is written whole.
    const auto length = static_cast<rapidjson::SizeType>(out->size());
    if (key)
        w.Key(out->data(), length);
    else
        w.String(out->data(), length);
}

// Works with any writer offering RapidJSON's event methods, so both output styles share one set of
// rules. It recurses once per level, and a tree built in code has no depth limit.
template <class Writer> void write_node(Writer& w, const Node& n)
{
    switch (n.kind()) {
    case Node::Kind::Null:
        w.Null();
        break;
    case Node::Kind::Bool:
        w.Bool(n.as_bool());
        break;
    case Node::Kind::Int:
        w.Int64(n.as_int());
        break;
    case Node::Kind::Float:
        // By default RapidJSON's writer refuses NaN and infinity and emits no value, which would
        // leave a key or comma with nothing after it; null keeps the output valid.
        if (std::isfinite(n.as_number()))
            w.Double(n.as_number());
        else
            w.Null();
        break;
    case Node::Kind::String:
        write_text(w, n.as_string(), false);
        break;
    case Node::Kind::Array:
        w.StartArray();
        for (const auto& item : n.items())
            write_node(w, item);
        w.EndArray();
        break;
    case Node::Kind::Object:
        w.StartObject();
        for (const auto& [key, value] : n.members()) {
            write_text(w, key, true);
            write_node(w, value);
        }
        w.EndObject();
        break;
    }
}

} // namespace

Node::Node(bool value)
    : m_value(value)
{
}

// Integers have one stored form, so Node(1) equals a parsed 1.
Node::Node(int value)
    : m_value(static_cast<std::int64_t>(value))
{
}

Node::Node(std::int64_t value)
    : m_value(value)
{
}

Node::Node(double value)
    : m_value(value)
{
}

// Widening is exact, so the float's own rounding shows when written: 0.1f comes out as
// 0.10000000149011612.
Node::Node(float value)
    : m_value(static_cast<double>(value))
{
}

Node::Node(std::string value)
    : m_value(std::move(value))
{
}

// Without this overload a string literal would pick the bool constructor, since a pointer converts
// to bool before std::string is considered.
Node::Node(const char* value)
    : m_value(std::string(value != nullptr ? value : ""))
{
}

Node Node::array()
{
    // A default Node is null; emplace switches the variant to an empty list, so the result is an
    // array even if nothing is pushed.
    Node n;
    n.m_value.emplace<std::vector<Node>>();
    return n;
}

Node Node::object()
{
    Node n;
    n.m_value.emplace<std::vector<Member>>();
    return n;
}

bool Node::as_bool() const
{
    // get_if yields nullptr for another kind where std::get would throw, and the other readers
    // below use it for the same reason.
    const bool* b = std::get_if<bool>(&m_value);
    return b != nullptr && *b;
}

std::int64_t Node::as_int() const
{
    const std::int64_t* i = std::get_if<std::int64_t>(&m_value);
    return i != nullptr ? *i : 0;
}

double Node::as_number() const
{
    if (const double* d = std::get_if<double>(&m_value))
        return *d;
    if (const std::int64_t* i = std::get_if<std::int64_t>(&m_value))
        return static_cast<double>(*i);
    // Reached for kinds that are not numbers. An Int beyond 2^53 may have been rounded above:
    // 9007199254740993 reads as 9007199254740992.
    return 0.0;
}

const std::string& Node::as_string() const
{
    // Static, so the returned reference stays valid for a wrong kind too. A reference to real text
    // lasts only until the node is changed or destroyed.
    static const std::string empty;
    const std::string* s = std::get_if<std::string>(&m_value);
    return s != nullptr ? *s : empty;
}

const std::vector<Node>& Node::items() const
{
    static const std::vector<Node> empty;
    const auto* v = std::get_if<std::vector<Node>>(&m_value);
    return v != nullptr ? *v : empty;
}

const std::vector<Node::Member>& Node::members() const
{
    static const std::vector<Member> empty;
    const auto* v = std::get_if<std::vector<Member>>(&m_value);
    return v != nullptr ? *v : empty;
}

// A linear scan in source order. For anything but an object members() is empty, so the loop ends
// at once. The pointer goes stale when a later set adds a member and the vector grows.
const Node* Node::find(std::string_view key) const
{
    for (const auto& m : members())
        if (m.first == key)
            return &m.second;
    return nullptr;
}

// The pointer leads into the array's own storage, so a push on this node may invalidate it.
Node* Node::item_at(std::size_t i)
{
    auto* v = std::get_if<std::vector<Node>>(&m_value);
    return v != nullptr && i < v->size() ? &(*v)[i] : nullptr;
}

Node* Node::member_at(std::size_t i)
{
    auto* v = std::get_if<std::vector<Member>>(&m_value);
    return v != nullptr && i < v->size() ? &(*v)[i].second : nullptr;
}

Node& Node::set(std::string key, Node value)
{
    // Whatever the node held before is discarded here, not wrapped.
    if (!is_object())
        m_value.emplace<std::vector<Member>>();
    auto& members = std::get<std::vector<Member>>(m_value);
    for (auto& m : members) {
        if (m.first == key) {
            // The key keeps its place in the order, but the position comes with the new value: 0
            // if that was built in code.
            m.second = std::move(value);
            return *this;
        }
    }
    members.emplace_back(std::move(key), std::move(value));
    return *this;
}

Node& Node::push(Node value)
{
    // As in set, an earlier value of another kind is lost.
    if (!is_array())
        m_value.emplace<std::vector<Node>>();
    std::get<std::vector<Node>>(m_value).push_back(std::move(value));
    return *this;
}

const char* Node::kind_name(Kind kind)
{
    switch (kind) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return "bool";
    case Kind::Int:
        return "integer";
    case Kind::Float:
        return "number";
    case Kind::String:
        return "text";
    case Kind::Array:
        return "list";
    case Kind::Object:
        return "object";
    }
    return "unknown";
}

Result<Node> parse(std::string_view text, std::string_view source_name)
{
    // An editor's byte order mark is not content.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    // Both get the text after the mark is cut off, so their offsets agree and the first real
    // character is column 1.
    TextStream stream(text);
    TreeBuilder builder(text, stream);
    rapidjson::Reader reader;
    const rapidjson::ParseResult ok = reader.Parse<parse_flags>(stream, builder);
    if (!ok) {
        // This code together with a stored message means the builder refused something, such as a
        // duplicate key or too deep nesting, and already knows where.
        if (ok.Code() == rapidjson::kParseErrorTermination && !builder.error().empty()) {
            const Position p = builder.error_position();
            return fail("{}:{}:{}: {}", source_name, p.line, p.column, builder.error());
        }
        // The reader reports only a byte offset, so line and column are counted from the start of
        // the text. That full scan happens once, on failure.
        const Position p = position_of(text, ok.Offset());
        return fail("{}:{}:{}: {}", source_name, p.line, p.column, describe(ok.Code(), text, ok.Offset()));
    }
    // The reader takes a NUL byte for the end of input; anything from there
    // on is still text after the value.
    if (stream.Tell() < text.size()) {
        // For the three bytes "1", NUL, "2" the reader succeeds and stops at offset 1, short of
        // the size 3, so the error points at the NUL.
        const Position p = position_of(text, stream.Tell());
        return fail("{}:{}:{}: unexpected text after the value", source_name, p.line, p.column);
    }
    return builder.take_root();
}

Result<std::string> read_text(const std::filesystem::path& file)
{
    // The error_code overload does not throw. A missing path counts as no folder and falls through
    // to fopen, which sets the reason in errno.
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec))
        return fail("a folder");
    // The owner closes the file on every way out, including the error return after reading.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!f)
        return fail("{}", std::strerror(errno));
    std::string text;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0)
        text.append(buffer, n);
    // fread returns 0 both at the end and on failure, and only ferror tells them apart. The reason
    // is put into the message before the file is closed, which could change errno.
    if (std::ferror(f.get()) != 0)
        return fail("{}", std::strerror(errno));
    return text;
}

Result<Node> parse_file(const std::filesystem::path& file, std::string_view display_name)
{
    auto text = read_text(file);
    if (!text)
        return fail("{}: cannot be read ({})", display_name, text.error().message);
    // The text may go once this returns, since the nodes own copies of their strings.
    return parse(*text, display_name);
}

std::string write(const Node& node)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    write_node(w, node);
    // The size is passed explicitly, so the buffer is copied without searching for a terminator.
    return std::string(buffer.GetString(), buffer.GetSize());
}

// "a\tb" becomes a, backslash, t, b, and byte 01 becomes \x01. Backslashes already present are not
// doubled, so the result is for reading and cannot be reversed. Bytes from 0x80 up pass through,
// which keeps UTF-8 text intact.
std::string one_line(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u == 0x7f)
            out += fmt::format("\\x{:02x}", u);
        else
            out += c;
    }
    return out;
}

std::string write_pretty(const Node& node)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    // Has to be set before the first value is written; RapidJSON would indent by four spaces
    // otherwise.
    w.SetIndent(' ', 2);
    write_node(w, node);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace engine::content
