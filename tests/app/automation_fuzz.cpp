/*
 * Feeds a seeded stream of request lines, some valid, some broken in one known way and some
 * garbage, to an automation protocol and checks each answer against what the line was built to
 * get. The run loop takes a line from the generator, sends it, parses the answer and hands it
 * back, so that later lines can use paths, class names and statics the game reported. The loop
 * also keeps a model of accepted store writes and compares it with the store at each store read.
 * An answer must be learnt from before the next line is made.
 */
#include "automation_fuzz.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "platform/json/json.h"

namespace automation_fuzz {
namespace {

using engine::content::Node;

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr double kFloatMax = 3.4028235e38; // the largest float as written

// One engine serves all the draws of a generator, so within one build the same seed and the same
// answers give the same lines. Adding or removing a draw shifts the lines that follow it.
class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : m_gen(seed)
    {
    }
    std::uint64_t next() { return m_gen(); }
    // The remainder gives 0 to n - 1, so n must not be 0 and must fit an int.
    int below(std::size_t n) { return static_cast<int>(m_gen() % n); }
    bool one_in(int n) { return below(static_cast<std::size_t>(n)) == 0; }
    // Keeps the top 53 bits, as many as a double's significand holds, and scales them by 2^-53,
    // which gives a value from 0 up to but not including 1.
    double unit() { return static_cast<double>(m_gen() >> 11) * 0x1.0p-53; }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // Both ends are included: between 0 and 3 the span is 4 and 0 to 3 is added. Plain int
    // arguments would suit both overloads equally well and not compile, so callers pass
    // std::int64_t or double values.
    std::int64_t between(std::int64_t lo, std::int64_t hi)
    {
        // A span of 0 means the count wrapped round at 2^64; a remainder by it would divide by
        // zero, and there a raw draw is taken instead.
        const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
        return lo + static_cast<std::int64_t>(span == 0 ? m_gen() : m_gen() % span);
    }
    // The list must not be empty. The result refers into the list, so callers that pass a
    // temporary one copy the text within the same expression.
    template <class T> const T& pick(const std::vector<T>& v)
    {
        return v[static_cast<std::size_t>(below(v.size()))];
    }

private:
    std::mt19937_64 m_gen;
};

// ---- JSON text, written by hand so that a line can be anything ----

void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For example é, U+00E9: the top bits give 0xC0 | 0x03 = 0xC3 and the low six give 0x80 |
        // 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The code points of valid UTF-8 (the generator makes no other text).
std::vector<char32_t> code_points(std::string_view s)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte alone gives the length, so the text has to be whole, valid UTF-8: the loop
        // below reads n - 1 further bytes without checking them.
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The shifted mask is 0x1F, 0x0F or 0x07 for two, three or four bytes, the bits of the
        // lead byte that carry data. From 0xC3 it keeps 3, and (3 << 6) | 0x29 gives 0xE9 back.
        char32_t cp = n == 1 ? b : b & (0x3F >> (n - 1));
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// A JSON string; some characters outside ASCII are written as \u escapes
// (surrogate pairs beyond the BMP), the rest as UTF-8.
std::string quote(Rng& rng, std::string_view s)
{
    // Characters below 0x20 are escaped each time, as JSON demands, which also keeps the request
    // on one line. Those from 0x80 up are escaped one time in three, so the parser meets both
    // spellings of the same text.
    std::string out = "\"";
    for (char32_t cp : code_points(s)) {
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp < 0x20 || (cp >= 0x80 && rng.one_in(3))) {
            if (cp >= 0x10000) {
                const char32_t v = cp - 0x10000;
                out += fmt::format("\\u{:04x}\\u{:04x}", static_cast<unsigned>(0xD800 + (v >> 10)),
                    static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
            } else {
                out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
            }
        } else {
            append_utf8(out, cp);
        }
    }
    return out + "\"";
}

std::string space(Rng& rng)
{
    // One time in six this yields one to three blanks. The callers put it between tokens, where
    // JSON allows it.
    return rng.one_in(6) ? std::string(" \t  ").substr(0, static_cast<std::size_t>(1 + rng.below(3))) : "";
}

using Members = std::vector<std::pair<std::string, std::string>>; // key, JSON text

// Names are quoted here, but the values go in as they stand and must already be JSON text. That
// lets a caller place a number or a list of the wrong kind in an otherwise sound line.
std::string object(Rng& rng, Members members)
{
    for (std::size_t i = members.size(); i > 1; --i) // in any order: "op" need not come first
        std::swap(members[i - 1], members[static_cast<std::size_t>(rng.below(i))]);
    std::string out = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
        out += fmt::format("{}{}{}:{}{}", i ? "," : "", space(rng), quote(rng, members[i].first), space(rng),
            members[i].second);
    return out + space(rng) + "}";
}

std::string number(double v)
{
    // fmt writes the shortest digits that read back as the same double, so the value sent is the
    // very one the caller drew.
    return fmt::format("{}", v);
}

std::string whole(std::int64_t v)
{
    return fmt::format("{}", v);
}

const std::vector<std::string>& text_pieces()
{
    // The NUL is built with a count because a "\0" literal would give an empty string. No piece
    // holds "!" or "#": load and statics_set append those to make names that should match nothing,
    // so keep them out of this list.
    static const std::vector<std::string> pieces { "a", "Z", "0", " ", "_", ".", "/", "é", "ß", "ключ",
        "中文", "🚗", "𝄞", "\t", std::string(1, '\0'), "\"", "\\", "\u2028", "\xEF\xBF\xBF", "Canvas",
        "level" };
    return pieces;
}

std::string random_text(Rng& rng, int max_pieces)
{
    // Draws 0 to max_pieces pieces, so empty text is a normal result, and as a piece may be a
    // whole word the text can be longer than max_pieces.
    std::string s;
    for (int i = rng.below(static_cast<std::size_t>(max_pieces) + 1); i > 0; --i)
        s += rng.pick(text_pieces());
    return s;
}

// ---- what a request must get ----

enum class Expect {
    any, // depends on the game's state
    refused, // invalid whatever the state: must answer ok false
    accepted, // valid and cannot fail: must answer ok true
};

using Stored = std::variant<int, float, std::string>;

// One line together with what its answer must be, settled when the line is built and before the
// protocol sees it. A write is filled in by store_set alone, for a line that must be accepted; why
// ends up in the failure text when an invalid line is let through.
struct Request {
    std::string line;
    Expect expect = Expect::any;
    std::string why; // what makes it invalid
    std::optional<std::pair<std::string, Stored>> write; // a store write the generator made valid
    bool reads_store = false;
    bool full_tree = false; // a tree of every root: the generator learns the paths from it
    bool loads = false; // a valid scene load
};

// ---- the ops' fields as the protocol reads them ----

enum class Kind { whole, number, text, boolean, choice, path, component, point };

// The accepted range serves to break a field and the narrower use range to fill it. The use range
// must lie inside the accepted one, or sound lines would be marked with the wrong expectation. For
// step, up to 100000 frames are accepted but a valid line asks for at most 60.
struct Field {
    std::string name;
    Kind kind = Kind::text;
    bool required = false;
    std::int64_t ilo = 0, ihi = 0, use_ilo = 0, use_ihi = 0; // whole: accepted, and used by valid lines
    double lo = 0, hi = 0, use_lo = 0, use_hi = 0; // number
    std::vector<std::string> choices; // choice: the accepted texts; text: texts to pick (empty: any)
};

Field whole_field(std::string name, bool required, std::int64_t lo, std::int64_t hi, std::int64_t use_lo,
    std::int64_t use_hi)
{
    Field f;
    f.name = std::move(name), f.kind = Kind::whole, f.required = required;
    f.ilo = lo, f.ihi = hi, f.use_ilo = use_lo, f.use_ihi = use_hi;
    return f;
}

Field number_field(std::string name, bool required, double lo, double hi, double use_lo, double use_hi)
{
    Field f;
    f.name = std::move(name), f.kind = Kind::number, f.required = required;
    f.lo = lo, f.hi = hi, f.use_lo = use_lo, f.use_hi = use_hi;
    return f;
}

Field plain(std::string name, Kind kind, bool required, std::vector<std::string> choices = {})
{
    Field f;
    f.name = std::move(name), f.kind = kind, f.required = required;
    f.choices = std::move(choices);
    return f;
}

struct Op {
    std::string name;
    std::vector<Field> fields;
    // Set this just where no state of the game can cause a refusal. Ops that name an object or a
    // component leave it off, since the name may match nothing, and their sound lines then expect
    // any.
    bool always_accepted = false; // with valid fields it cannot fail
};

std::vector<Op> plain_ops()
{
    // About 1666.67 seconds, which is step's limit of 100000 frames at 60 frames a second.
    const double frames = 100000.0 / 60.0;
    // Other methods lean on this table. The first two entries are drawn by index to move time,
    // "invoke" is looked up by name, and the "tree" entry with a single field is taken as the full
    // tree. The op "tree" is listed twice because with a path it may be refused, while with depth
    // alone it may not.
    return {
        // step and advance first
        { "step", { whole_field("frames", false, 0, 100000, 0, 60) }, true },
        { "advance", { number_field("seconds", true, 0, frames, 0, 1) }, true },
        { "scene", {}, true },
        { "store", {}, true },
        { "statics", {}, true },
        { "events", {}, true },
        { "ads", {}, true },
        { "os", {}, true },
        { "audio", {}, true },
        { "tree", { whole_field("depth", false, 0, kInt32Max, 0, 3) }, true },
        { "tree", { plain("path", Kind::path, false), whole_field("depth", false, 0, kInt32Max, 0, 3) } },
        { "time", { number_field("scale", false, 0, 100, 0, 3) }, true },
        { "log", { whole_field("since", false, 0, kInt64Max, 0, 50) }, true },
        { "get",
            { plain("path", Kind::path, true), plain("component", Kind::component, true),
                plain("field", Kind::text, true,
                    { "position", "local_position", "rotation", "scale", "enabled", "text", "fill_amount",
                        "interactable", "TimeLeft", "kinematic", "velocity", "mass", "nothing" }) } },
        { "activate", { plain("path", Kind::path, true), plain("active", Kind::boolean, true) } },
        { "invoke",
            { plain("path", Kind::path, true), plain("component", Kind::component, true),
                plain("method", Kind::text, true,
                    { "startCount", "announce", "Click", "Ok", "play", "sceneload", "level_up_event",
                        "setPlayerprefs", "countdownTimer", "fade", "nothing" }) } },
        { "click", { plain("path", Kind::path, true) } },
        { "tap",
            { number_field("x", true, -kFloatMax, kFloatMax, -50, 1330),
                number_field("y", true, -kFloatMax, kFloatMax, -50, 770) } },
        { "ad_finish", { plain("watched", Kind::boolean, true) } },
        { "ad_show",
            { plain("kind", Kind::choice, true,
                { "interstitial", "app_open", "rewarded", "banner", "hide_banner" }) },
            true },
        { "remote_config", { plain("key", Kind::text, true), plain("value", Kind::boolean, true) }, true },
        { "drive",
            { plain("release", Kind::boolean, false), number_field("throttle", false, -1, 1, -1, 1),
                number_field("brake", false, 0, 1, 0, 1), number_field("steer", false, -1, 1, -1, 1),
                plain("handbrake", Kind::boolean, false) },
            true },
        { "kit", { plain("input", Kind::boolean, false) } },
        { "drag",
            { plain("from", Kind::point, true), plain("to", Kind::point, true),
                whole_field("frames", false, 1, 100000, 1, 30),
                whole_field("id", false, 0, kInt32Max, 0, 3) } },
        { "screenshot", { plain("file", Kind::text, true, { "fuzz-shot.png" }) } },
    };
}

// A static as the statics op shows it: its kind read from its value.
struct Static {
    std::string cls, field;
    Node::Kind kind;
};

class Generator {
public:
    Generator(std::uint64_t seed, std::vector<Scene> scenes)
        : m_rng(seed)
        , m_scenes(std::move(scenes))
        , m_ops(plain_ops())
    {
    }

    Request next(int number)
    {
        // The first lines learn the game; every so often the store is read back.
        if (number % 25 == 24)
            return store_read();
        if (number == 0 || (m_relearn > 0 && --m_relearn == 0)) {
            Request r = read_only(R"({"op":"tree"})");
            r.full_tree = true;
            return r;
        }
        // Until this answer is learnt, statics_set has no names to draw from and can make just its
        // refused form.
        if (number == 1)
            return read_only(R"({"op":"statics"})");
        // Each bound is a running total out of 100: 10 garbage, 4 unknown ops, 16 store writes, 2
        // loads, 5 finds, 4 transforms, 4 statics, 3 kit modes, 2 invokes with an argument, 8 time
        // steps, and 42 from the whole table. Changing one bound also changes the share of the
        // next branch.
        const int roll = m_rng.below(100);
        if (roll < 10)
            return garbage();
        if (roll < 14)
            return unknown_op();
        if (roll < 30)
            return store_set();
        if (roll < 32)
            return load();
        if (roll < 37)
            return find();
        if (roll < 41)
            return set_transform();
        if (roll < 45)
            return statics_set();
        if (roll < 48)
            return kit_mode();
        if (roll < 50)
            return invoke_with_arg();
        if (roll < 58)
            return plain(m_ops[static_cast<std::size_t>(m_rng.below(2))]); // step or advance: time moves
        return plain(m_rng.pick(m_ops));
    }

    Request store_read()
    {
        // Public because the run loop calls it directly for the last line, so that writes made
        // after the previous store read are checked as well.
        Request r = read_only(R"({"op":"store"})");
        r.reads_store = true;
        return r;
    }

    // What the answers say about the game: paths, classes and statics to use.
    void learn(const Request& r, const Node& answer)
    {
        // A refused request teaches nothing, and leaving here keeps what is already known from
        // being cleared.
        const Node* ok = answer.find("ok");
        if (!ok || !ok->as_bool())
            return;
        if (r.loads)
            m_relearn = 3; // once the load has happened
        if (r.full_tree) {
            // Paths are replaced as a whole, since those of an earlier scene may be gone. Class
            // names further down are only added to, and statics are replaced whenever an answer
            // carries them, whichever request it belongs to.
            m_paths.clear();
            if (const Node* objects = answer.find("objects"))
                for (const Node& o : objects->items())
                    learn_tree(o, "");
        }
        if (const Node* comps = answer.find("components"))
            for (const Node& c : comps->items())
                if (c.is_string())
                    m_classes.insert(c.as_string());
        if (const Node* statics = answer.find("statics")) {
            m_statics.clear();
            for (const auto& [cls, fields] : statics->members())
                for (const auto& [field, value] : fields.members())
                    m_statics.push_back({ cls, field, value.kind() });
        }
    }

private:
    Request read_only(std::string line)
    {
        // Nothing here checks that the line merely reads; the caller vouches that it must succeed.
        Request r;
        r.line = std::move(line);
        r.expect = Expect::accepted;
        return r;
    }

    Request refused(std::string line, std::string why)
    {
        Request r;
        r.line = std::move(line);
        r.expect = Expect::refused;
        r.why = std::move(why);
        return r;
    }

    void learn_tree(const Node& o, const std::string& parent)
    {
        // Walks depth first, parent before children, and joins names with "/": a child "Menu"
        // under "Canvas" becomes "Canvas/Menu". A node without a text name is dropped with all
        // below it, and no more are added once 500 paths are held. Siblings of the same name add
        // the same path twice, which makes it likelier to be picked.
        const Node* name = o.find("name");
        if (!name || !name->is_string() || m_paths.size() >= 500)
            return;
        const std::string path = parent.empty() ? name->as_string() : parent + "/" + name->as_string();
        m_paths.push_back(path);
        if (const Node* children = o.find("children"))
            for (const Node& c : children->items())
                learn_tree(c, path);
    }

    std::string path()
    {
        // One time in ten, or while no path is known, the result is "Canvas" or random text, which
        // can be empty. Callers therefore cannot count on the object being there.
        if (m_paths.empty() || m_rng.one_in(10))
            return m_rng.one_in(2) ? "Canvas" : random_text(m_rng, 3);
        return m_rng.pick(m_paths);
    }

    std::string component()
    {
        static const std::vector<std::string> usual { "Transform", "Button", "Text", "Image", "RigidBody",
            "SampleCountdown", "events_manager", "Loading", "CarController", "NoSuchClass" };
        // Once classes are known, half of the draws come from them. The fixed list holds a class
        // name meant to miss, so a component field is sound in form but may still match nothing.
        if (!m_classes.empty() && m_rng.one_in(2)) {
            auto it = m_classes.begin();
            // A set has no access by index, so the iterator walks there from the beginning.
            std::advance(it, m_rng.below(m_classes.size()));
            return *it;
        }
        return m_rng.pick(usual);
    }

    std::string valid_value(const Field& f)
    {
        // Returns JSON text ready to put into an object. Valid means of the right kind and within
        // the use range; whether a path, component, field or method exists is up to the game.
        switch (f.kind) {
        case Kind::whole:
            return whole(m_rng.between(f.use_ilo, f.use_ihi));
        case Kind::number:
            return number(m_rng.between(f.use_lo, f.use_hi));
        case Kind::text:
            return quote(m_rng, f.choices.empty() ? random_text(m_rng, 4) : m_rng.pick(f.choices));
        case Kind::boolean:
            return m_rng.one_in(2) ? "true" : "false";
        case Kind::choice:
            return quote(m_rng, m_rng.pick(f.choices));
        case Kind::path:
            return quote(m_rng, path());
        case Kind::component:
            return quote(m_rng, component());
        case Kind::point: // a screen point, a little beyond the screen now and then
            return fmt::format(
                "[{},{}]", number(m_rng.between(-50.0, 1330.0)), number(m_rng.between(-50.0, 770.0)));
        }
        return "null";
    }

    std::string wrong_kind(const Field& f)
    {
        // 1.0 and 2e0 have whole values but are not written as integers, and a whole field must
        // refuse them. Each of the lists holds null, so a null is expected to be refused even for
        // an optional field, unlike leaving the field out.
        static const std::vector<std::string> for_whole { R"("1")", "true", "null", "[1]", "{}", "1.5", "1.0",
            "2e0" };
        static const std::vector<std::string> for_number { R"("1")", "true", "null", "[0.5]", "{}" };
        static const std::vector<std::string> for_text { "1", "true", "null", R"(["a"])", "{}" };
        static const std::vector<std::string> for_bool { "1", "0", R"("true")", "null", "[]" };
        // [1e300,1] has the right shape, but its first number is far beyond single precision; the
        // others have the wrong count or the wrong types.
        static const std::vector<std::string> for_point { "[1]", "[1,2,3]", R"([1,"2"])", "[null,1]",
            "[1e300,1]", "{}", "null", R"("1,2")", "[[1,2]]" };
        switch (f.kind) {
        case Kind::whole:
            return m_rng.pick(for_whole);
        case Kind::number:
            return m_rng.pick(for_number);
        case Kind::boolean:
            return m_rng.pick(for_bool);
        case Kind::point:
            return m_rng.pick(for_point);
        case Kind::choice:
            // Half of the bad choices are still texts: the first accepted one with "_" and more
            // behind it, such as "interstitial_a". No accepted choice may be spelt that way, or
            // the line would be valid after all.
            if (m_rng.one_in(2))
                return quote(m_rng, f.choices.front() + "_" + random_text(m_rng, 2));
            return m_rng.pick(for_text);
        default:
            return m_rng.pick(for_text);
        }
    }

    std::string out_of_range(const Field& f)
    {
        static const std::vector<std::string> huge { "1e300", "-1e300", "18446744073709551617",
            "-123456789012345678901234567890" };
        // A huge number counts as broken only if it lies outside this field's range. For tap's x,
        // accepted up to about 3.4e38, 18446744073709551617 lies inside, so 1e300 is sent in its
        // place.
        if (m_rng.one_in(3)) {
            const std::string& v = m_rng.pick(huge);
            const double d = std::strtod(v.c_str(), nullptr);
            const bool outside = f.kind == Kind::whole
                ? d < static_cast<double>(f.ilo) || d > static_cast<double>(f.ihi)
                : d < f.lo || d > f.hi;
            return outside ? v : "1e300";
        }
        // For step's frames, accepted from 0 to 100000, this gives -1 to -4 or 100001. At the top
        // of std::int64_t adding 1 would overflow, so the next number up is written out as text.
        if (f.kind == Kind::whole) {
            if (m_rng.one_in(2) && f.ilo > std::numeric_limits<std::int64_t>::min())
                return whole(f.ilo - 1 - m_rng.between(std::int64_t { 0 }, std::int64_t { 3 }));
            return f.ihi == kInt64Max ? "9223372036854775808" : whole(f.ihi + 1);
        }
        // The step grows with the width of the range: for throttle, -1 to 1, it is 0.02 to 2,
        // which gives 1.02 to 3 or the same below zero. A fixed step of 1 would vanish in rounding
        // next to a limit of 3.4e38.
        const double step = std::max(1.0, std::fabs(f.hi - f.lo)) * m_rng.between(0.01, 1.0);
        return number(m_rng.one_in(2) ? f.lo - step : f.hi + step);
    }

    // Unknown fields are ignored; their names never clash with a real one.
    void maybe_extra(Members& m)
    {
        if (m_rng.one_in(8))
            m.push_back({ "x-" + random_text(m_rng, 2),
                m_rng.one_in(2) ? "1" : quote(m_rng, random_text(m_rng, 3)) });
    }

    // Inside the class this name hides the free function that builds a Field. Half of the lines
    // for an op with fields get exactly one broken field while the others stay valid, so a refusal
    // has a single cause that why can name.
    Request plain(const Op& op)
    {
        Members m { { "op", quote(m_rng, op.name) } };
        enum { none, missing, wrong, range } how = none;
        // An index one past the end stands for no broken field, since the loop below then matches
        // none.
        std::size_t broken = op.fields.size();
        if (!op.fields.empty() && m_rng.one_in(2)) {
            broken = static_cast<std::size_t>(m_rng.below(op.fields.size()));
            const Field& f = op.fields[broken];
            const bool ranged = f.kind == Kind::whole || f.kind == Kind::number;
            const int roll = m_rng.below(3);
            // Leaving out is a fault just for a required field, and a range exists just for
            // numbers; other rolls fall through to the wrong kind. For a required path, roll 0
            // gives missing and rolls 1 and 2 give wrong; for the optional throttle, roll 1 gives
            // range and the others wrong.
            how = roll == 0 && f.required ? missing : roll == 1 && ranged ? range : wrong;
        }
        std::string why;
        for (std::size_t i = 0; i < op.fields.size(); ++i) {
            const Field& f = op.fields[i];
            if (i == broken) {
                why = fmt::format("\"{}\" {}", f.name,
                    how == missing     ? "missing"
                        : how == range ? "out of range"
                                       : "of the wrong kind");
                if (how != missing)
                    m.push_back({ f.name, how == range ? out_of_range(f) : wrong_kind(f) });
                continue;
            }
            // A sound optional field is left out half of the time. The broken one was handled
            // above and is sent even if optional, because without it the line would be valid.
            if (f.required || m_rng.one_in(2))
                m.push_back({ f.name, valid_value(f) });
        }
        maybe_extra(m);
        Request r;
        r.line = object(m_rng, std::move(m));
        r.expect = how != none ? Expect::refused : op.always_accepted ? Expect::accepted : Expect::any;
        r.why = why;
        // The field count tells the two "tree" entries apart. The one with a path has two fields,
        // and learning from it would replace the known paths with those of a single branch.
        r.full_tree = how == none && op.name == "tree" && op.fields.size() == 1;
        return r;
    }

    Request store_set()
    {
        // The prefix keeps these keys apart from the game's own, and compare_store looks at no
        // others. With at most three pieces, keys come up again, the bare "fuzz." among them, so a
        // value also gets overwritten by one of another type.
        const std::string key = "fuzz." + random_text(m_rng, 3);
        static const std::vector<std::string> types { "int", "float", "text" };
        const std::string type = m_rng.pick(types);
        // The cases below rely on the key being at index 1 and the type at index 2; the shuffle
        // happens later, inside object.
        Members m { { "op", quote(m_rng, "store_set") }, { "key", quote(m_rng, key) },
            { "type", quote(m_rng, type) } };
        if (m_rng.one_in(3)) {
            // One field broken: the store must not change.
            static const std::vector<std::string> bad_int { "2147483648", "-2147483649", "4294967297", "1.5",
                R"("7")", "1e300", "null" };
            static const std::vector<std::string> bad_float { "1e39", "-1e308", "3.5e38", R"("1.0")", "null",
                "true", "[1]" };
            static const std::vector<std::string> bad_text { "3", "null", "false", R"(["a"])", "{}" };
            static const std::vector<std::string> bad_type { R"("Int")", R"("double")", R"("")", "3",
                "null" };
            // Rolls 3 and 4 both go to the default case, so a bad value is twice as likely as each
            // of the other faults.
            switch (m_rng.below(5)) {
            case 0:
                m[2].second = m_rng.pick(bad_type);
                m.push_back({ "value", "1" });
                return refused(object(m_rng, m), "unknown store type");
            case 1:
                m.erase(m.begin() + 1 + m_rng.below(2)); // no key or no type
                m.push_back({ "value", "1" });
                return refused(object(m_rng, m), "a store_set field missing");
            case 2:
                m[1].second = m_rng.pick(bad_text); // the key not a text
                // The value suits the type, so the key is the one thing wrong with this line.
                m.push_back({ "value", type == "text" ? quote(m_rng, "v") : "1" });
                return refused(object(m_rng, m), "the key not a text");
            default:
                // 4294967297 is 2^32 + 1, which cut to 32 bits would become 1, so a store that
                // truncates would show up here. Likewise 3.5e38 is a plain double but past the
                // largest float.
                m.push_back({ "value",
                    m_rng.pick(type == "int"  ? bad_int
                            : type == "float" ? bad_float
                                              : bad_text) });
                return refused(object(m_rng, m), fmt::format("a value a {} cannot hold", type));
            }
        }
        Request r;
        r.expect = Expect::accepted;
        if (type == "int") {
            static const std::vector<std::int64_t> edges { 0, 1, -1, kInt32Min, kInt32Max };
            // Both branches stay within the 32-bit range, ends included, so the cast to int below
            // loses nothing.
            const std::int64_t v = m_rng.one_in(2) ? m_rng.pick(edges) : m_rng.between(kInt32Min, kInt32Max);
            m.push_back({ "value", whole(v) });
            r.write = { key, Stored(static_cast<int>(v)) };
        } else if (type == "float") {
            // Written as the double of a float, or as a double that rounds to
            // one: either way the store must hold the nearest float.
            static const std::vector<double> edges { 0.0, -0.0, 1e-45, 1e-50, 3.4028235e38, -3.4028235e38,
                0.1 };
            double v = 0;
            // The random branch stays below 1e6 times 10^29, that is 1e35, so its cast to float is
            // finite. Of the edges, 1e-50 rounds to zero as a float and is still a valid write.
            if (m_rng.one_in(2))
                v = m_rng.pick(edges);
            else
                v = static_cast<double>(
                    static_cast<float>(m_rng.between(-1e6, 1e6) * std::pow(10.0, m_rng.below(30))));
            m.push_back({ "value", number(v) });
            // 3.4028235e38 as a double is slightly more than the largest float, and casting a
            // value beyond the range is undefined. Clamping first makes the model hold exactly the
            // largest float.
            constexpr double largest = std::numeric_limits<float>::max();
            r.write = { key, Stored(static_cast<float>(std::clamp(v, -largest, largest))) };
        } else {
            const std::string v = random_text(m_rng, 8);
            m.push_back({ "value", quote(m_rng, v) });
            r.write = { key, Stored(v) };
        }
        r.line = object(m_rng, std::move(m));
        return r;
    }

    Request load()
    {
        Members m { { "op", quote(m_rng, "load") } };
        // Rolls 0 and 1 load a real scene, 2 to 4 each make one kind of fault, and 5 gives neither
        // field. With no scenes, rolls 0, 1 and 4 also end at the request with neither field.
        const int roll = m_rng.below(6);
        if (roll < 2 && !m_scenes.empty()) {
            const Scene& s = m_rng.pick(m_scenes);
            m.push_back(m_rng.one_in(2) ? std::pair { std::string("index"), whole(s.index) }
                                        : std::pair { std::string("name"), quote(m_rng, s.name) });
            Request r;
            r.line = object(m_rng, m);
            r.expect = Expect::accepted;
            r.loads = true;
            return r;
        }
        if (roll == 2) {
            // 4294967299 is 2^32 + 3, which cut to 32 bits would be 3. 3.0 and "3" must be refused
            // for their form, whether or not there is a scene 3. The loop adds the indexes from 0
            // to 99 that no scene uses.
            std::vector<std::string> gaps { "-1", "4294967299", "2147483648", "1e300", "3.0", R"("3")",
                "null" };
            for (int i = 0; i < 100; ++i)
                if (std::none_of(
                        m_scenes.begin(), m_scenes.end(), [i](const Scene& s) { return s.index == i; }))
                    gaps.push_back(whole(i));
            m.push_back({ "index", m_rng.pick(gaps) });
            return refused(object(m_rng, m), "an index outside the build table");
        }
        if (roll == 3) {
            // This counts on no scene name being text pieces followed by "!"; the 7 is refused for
            // its kind.
            m.push_back({ "name", m_rng.one_in(2) ? quote(m_rng, random_text(m_rng, 3) + "!") : "7" });
            return refused(object(m_rng, m), "a name outside the build table");
        }
        if (roll == 4 && !m_scenes.empty()) {
            // Index and name belong to the same scene, so the refusal must come from giving both
            // and not from a mismatch.
            m.push_back({ "index", whole(m_scenes.front().index) });
            m.push_back({ "name", quote(m_rng, m_scenes.front().name) });
            return refused(object(m_rng, m), "both index and name");
        }
        return refused(object(m_rng, m), "neither index nor name");
    }

    Request find()
    {
        Members m { { "op", quote(m_rng, "find") } };
        // Each way is then sent with a chance of one half, so none to three of them are given;
        // exactly one comes up in three cases out of eight.
        const std::pair<const char*, std::string> ways[] = { { "path", path() },
            { "tag", m_rng.one_in(2) ? "Untagged" : random_text(m_rng, 2) }, { "component", component() } };
        int given = 0;
        for (const auto& [key, value] : ways)
            if (m_rng.one_in(2)) {
                m.push_back({ key, quote(m_rng, value) });
                ++given;
            }
        // This must come before maybe_extra: here the last member is the one way given, while
        // afterwards it could be an ignored field, and spoiling that would leave the line valid.
        if (given == 1 && m_rng.one_in(4)) {
            m.back().second = m_rng.pick(std::vector<std::string> { "1", "null", "true", "[]" });
            return refused(object(m_rng, m), "a find field of the wrong kind");
        }
        maybe_extra(m);
        // Counts the ways and not the members, since an extra field makes no difference. A single
        // sound way may still find nothing, so that request keeps its default of any.
        if (given != 1)
            return refused(object(m_rng, m), "find needs exactly one of path, tag, component");
        Request r;
        r.line = object(m_rng, std::move(m));
        return r;
    }

    Request set_transform()
    {
        static const std::vector<std::string> fields { "position", "local_position", "rotation",
            "local_rotation", "scale" };
        Members m { { "op", quote(m_rng, "set") }, { "path", quote(m_rng, path()) },
            { "component", quote(m_rng, "Transform") }, { "field", quote(m_rng, m_rng.pick(fields)) } };
        std::vector<std::string> xyz;
        for (int i = 0; i < 3; ++i)
            xyz.push_back(number(m_rng.between(-20.0, 20.0)));
        // Formats the elements as they are when it is called, so case 0 can swap one for a bad
        // number first.
        const auto vector = [&] { return fmt::format("[{},{},{}]", xyz[0], xyz[1], xyz[2]); };
        switch (m_rng.below(4)) {
        case 0:
            // All three are ordinary doubles, but none fits a float; 3.5e38 is just over the limit
            // of about 3.4028e38.
            xyz[static_cast<std::size_t>(m_rng.below(3))]
                = m_rng.pick(std::vector<std::string> { "1e39", "-1e300", "3.5e38" });
            m.push_back({ "value", vector() });
            return refused(object(m_rng, m), "a vector element past single precision");
        case 1:
            m.push_back({ "value",
                m_rng.pick(
                    std::vector<std::string> { "[1,2]", "[1,2,3,4]", R"("x")", "null", "[true,1,2]" }) });
            return refused(object(m_rng, m), "not a vector of three numbers");
        default: {
            // Deeply nested lists are no vector either.
            if (m_rng.one_in(6)) {
                // At most 250 levels, fewer than the 257 and up that garbage uses to pass the
                // parser's limit, so it is the shape of the value that must be refused. Even at
                // depth 1 the value is [1], a list of one.
                const auto depth = static_cast<std::size_t>(1 + m_rng.below(250));
                m.push_back({ "value", std::string(depth, '[') + "1" + std::string(depth, ']') });
                return refused(object(m_rng, m), "a nested list for a vector");
            }
            m.push_back({ "value", vector() });
            Request r;
            r.line = object(m_rng, std::move(m));
            return r;
        }
        }
    }

    Request statics_set()
    {
        // The "#" makes a class name that should match nothing, which holds as long as no class
        // has one at its end. This is also the sole form available while no statics are known.
        if (m_statics.empty() || m_rng.one_in(8)) {
            Members m { { "op", quote(m_rng, "statics_set") },
                { "class", quote(m_rng, random_text(m_rng, 2) + "#") }, { "field", quote(m_rng, "x") },
                { "value", "1" } };
            return refused(object(m_rng, m), "no such static");
        }
        const Static& s = m_rng.pick(m_statics);
        Members m { { "op", quote(m_rng, "statics_set") }, { "class", quote(m_rng, s.cls) },
            { "field", quote(m_rng, s.field) } };
        const bool broken = m_rng.one_in(2);
        std::string value;
        Expect expect = Expect::accepted;
        // The kind comes from the value last seen in a statics answer. For the three plain kinds a
        // sound value must be accepted, whatever the game is doing.
        switch (s.kind) {
        case Node::Kind::Int:
            value = broken ? m_rng.pick(std::vector<std::string> {
                        "2147483648", "-2147483649", "4294967297", "1.5", R"("1")", "true" })
                           : whole(m_rng.between(std::int64_t { -1 }, std::int64_t { 3 }));
            break;
        case Node::Kind::Float:
            value = broken
                ? m_rng.pick(std::vector<std::string> { "1e39", "-1e300", R"("x")", "null", "[1]" })
                : number(m_rng.between(0.0, 1.0));
            break;
        case Node::Kind::Bool:
            value = broken ? m_rng.pick(std::vector<std::string> { "1", R"("true")", "null" })
                           : (m_rng.one_in(2) ? "true" : "false");
            break;
        default: // a reference: an object path or null
            // The bad list leaves out null because it is a valid reference. A path may name an
            // object that is not there, so the sound form expects any.
            value
                = broken ? m_rng.pick(std::vector<std::string> { "1", "true", "[]" }) : quote(m_rng, path());
            expect = Expect::any;
            break;
        }
        m.push_back({ "value", value });
        Request r;
        r.line = object(m_rng, std::move(m));
        // A broken value must be refused for each kind, so it overrides the any set for
        // references.
        r.expect = broken ? Expect::refused : expect;
        r.why = broken ? fmt::format("a value {}.{} cannot hold", s.cls, s.field) : "";
        return r;
    }

    Request kit_mode()
    {
        Members m { { "op", quote(m_rng, "kit") } };
        if (m_rng.one_in(2)) {
            // 4294967296 is 2^32, which cut to 32 bits would be 0, a valid mode. "Tilt" differs
            // from the accepted name just in its capital.
            m.push_back({ "mode",
                m_rng.pick(std::vector<std::string> {
                    "3", "-1", "4294967296", "1.0", "true", "null", R"("Tilt")", R"("x")" }) });
            return refused(object(m_rng, m), "a mode that is none of the three");
        }
        // A mode may be a number from 0 to 2 or one of three names. Being sound does not make it
        // certain to succeed, so the request keeps any.
        m.push_back({ "mode",
            m_rng.one_in(2)
                ? whole(m_rng.between(std::int64_t { 0 }, std::int64_t { 2 }))
                : quote(m_rng, m_rng.pick(std::vector<std::string> { "buttons", "wheel", "tilt" })) });
        Request r;
        r.line = object(m_rng, std::move(m));
        return r;
    }

    Request invoke_with_arg()
    {
        // The table must keep an op named "invoke", because the iterator is used without a check.
        const auto invoke
            = std::find_if(m_ops.begin(), m_ops.end(), [](const Op& op) { return op.name == "invoke"; });
        Request r = plain(*invoke);
        if (r.expect == Expect::refused)
            return r;
        static const std::vector<std::string> args { "1", "-1", "0.5", R"("x")", "null", "true", "[]", "1e39",
            "4294967297" };
        // The line ends with its closing brace, so inserting one place before the end adds a last
        // member. The comma is right because the object holds at least "op".
        r.line.insert(r.line.size() - 1, R"(,"arg":)" + m_rng.pick(args));
        return r;
    }

    Request unknown_op()
    {
        // The entries are raw JSON and go in without quoting, so the op can also be a number, null
        // or a list. The texts are near misses, such as "STEP" or one with a trailing blank.
        static const std::vector<std::string> ops { R"("fly")", R"("STEP")", R"("stép")", R"("")", "3",
            "null", R"(["step"])", R"("step ")" };
        Members m { { "op", m_rng.pick(ops) } };
        // Clearing leaves an object with no op at all, which must be refused too.
        if (m_rng.one_in(4))
            m.clear();
        return refused(object(m_rng, m), "no such op");
    }

    Request garbage()
    {
        switch (m_rng.below(10)) {
        case 0:
            return refused(m_rng.pick(std::vector<std::string> { "", " ", "\t", "  \t " }), "a blank line");
        case 1: {
            // The length runs from 0 to one less than the whole, so at least the closing brace is
            // lost; 0 gives an empty line.
            Request whole_line = plain(m_rng.pick(m_ops));
            // Any strict prefix of an object is no object.
            const auto length = static_cast<std::size_t>(m_rng.below(whole_line.line.size()));
            return refused(whole_line.line.substr(0, length), "a cut line");
        }
        case 2: {
            std::string bytes;
            // Makes 1 to 40 bytes with values 1 to 255, so there is no NUL. A leading "{" is
            // replaced below so that the line cannot start an object.
            for (int i = 1 + m_rng.below(40); i > 0; --i)
                bytes += static_cast<char>(1 + m_rng.below(255));
            if (bytes.front() == '{')
                bytes.front() = '(';
            return refused(bytes, "random bytes");
        }
        case 3:
            return refused(
                m_rng.pick(std::vector<std::string> { "[1,2]", R"("scene")", "42", "null", "true", "{}" }),
                "not a request object");
        case 4: {
            // Either 257 to 556 levels, not far past the limit, or 100000, where a parser that
            // recurses for each level without a limit could run out of stack.
            const auto depth = static_cast<std::size_t>(m_rng.one_in(2) ? 257 + m_rng.below(300) : 100000);
            return refused(
                std::string(depth, '[') + std::string(depth, ']'), "nesting past the parser's limit");
        }
        case 5: {
            // Nesting within the limit in an ignored field: still one answer.
            const auto depth = static_cast<std::size_t>(1 + m_rng.below(250));
            // The enclosing object adds one level, so this is at most 251 deep. The scene op must
            // succeed and the field it does not know must not matter.
            Request r = read_only(
                R"({"op":"scene","x-deep":)" + std::string(depth, '[') + std::string(depth, ']') + "}");
            return r;
        }
        case 6:
            // 1e400 follows JSON's grammar but overflows a double; NaN, Infinity and hexadecimal
            // are not JSON at all.
            return refused(m_rng.pick(std::vector<std::string> { R"({"op":"step","frames":1e400})",
                               R"({"op":"advance","seconds":NaN})", R"({"op":"advance","seconds":Infinity})",
                               R"({"op":"time","scale":-Infinity})", R"({"op":"step","frames":0x10})" }),
                "a number JSON does not have");
        case 7:
            return refused(R"({"op":"scene","op":"store"})", "a duplicate key");
        case 8: {
            // A huge line: a path of a hundred thousand characters.
            Request r;
            // No outcome is expected here; the run loop still checks that the answer is a single
            // line of well-formed JSON.
            r.line = R"({"op":"find","path":)"
                + quote(m_rng, std::string(100000, 'a') + random_text(m_rng, 3)) + "}";
            return r;
        }
        default: {
            // Line ends: the answer is the one for the line without them.
            Request r = plain(m_rng.pick(m_ops));
            // The request keeps the expectation it was made with, so a broken line must still be
            // refused and a full tree is still learnt from.
            r.line += m_rng.one_in(2) ? "\r" : "\r\n";
            return r;
        }
        }
    }

    Rng m_rng;
    std::vector<Scene> m_scenes;
    std::vector<Op> m_ops;
    std::vector<std::string> m_paths;
    std::set<std::string> m_classes;
    std::vector<Static> m_statics;
    int m_relearn = 0; // lines until the paths are learnt again
};

std::string quote_plain(const std::string& key)
{
    // Unlike quote, this draws nothing from the random engine, so reporting a failure cannot
    // change the lines that follow.
    return engine::content::write(Node(key));
}

std::string shorten(std::string_view s)
{
    // Lines can run to a hundred thousand characters and more, so failure texts show the first 300
    // bytes and the full size.
    if (s.size() <= 300)
        return std::string(s);
    return fmt::format("{}... ({} bytes)", s.substr(0, 300), s.size());
}

// What a store answer holds under the generator's keys, compared with the model.
std::vector<std::string> compare_store(const Node& answer, const std::map<std::string, Stored>& model)
{
    std::vector<std::string> wrong;
    // The pointers refer into the answer and hold only while it lives. If a key is listed twice,
    // the later entry counts.
    std::map<std::string, const Node*> seen;
    if (const Node* keys = answer.find("keys"))
        for (const Node& e : keys->items())
            if (const Node* k = e.find("key"); k && k->is_string() && k->as_string().rfind("fuzz.", 0) == 0)
                seen[k->as_string()] = &e;
    for (const auto& [key, value] : model) {
        auto it = seen.find(key);
        if (it == seen.end()) {
            wrong.push_back(fmt::format("key {} was written and is lost", quote_plain(key)));
            continue;
        }
        const Node* type = it->second->find("type");
        const Node* v = it->second->find("value");
        // Type and value must both match. A float is rounded from the double that was read before
        // it is compared, so 0.1 matches its nearest float; == treats 0.0 and -0.0 as equal, so
        // the sign of a zero is not checked.
        const bool same = type && v
            && std::visit(
                [&](const auto& want) {
                    using T = std::decay_t<decltype(want)>;
                    if constexpr (std::is_same_v<T, int>)
                        return type->as_string() == "int" && v->is_int() && v->as_int() == want;
                    else if constexpr (std::is_same_v<T, float>)
                        return type->as_string() == "float" && v->is_number()
                            && static_cast<float>(v->as_number()) == want;
                    else
                        return type->as_string() == "text" && v->is_string() && v->as_string() == want;
                },
                value);
        if (!same)
            wrong.push_back(fmt::format(
                "key {} changed: reads {}", quote_plain(key), engine::content::write(*it->second)));
        // Removed whether it matched or not, so what is left for the loop below are keys the model
        // does not have, and no key is reported twice.
        seen.erase(it);
    }
    for (const auto& [key, e] : seen)
        wrong.push_back(fmt::format("key {} holds {} that no accepted write put there", quote_plain(key),
            engine::content::write(*e)));
    return wrong;
}

} // namespace

Report run(engine::automation::Protocol& protocol, const std::vector<Scene>& scenes, const Options& options)
{
    Generator gen(options.seed, scenes);
    // Starts empty, so the store must hold no keys with the generator's prefix before the run, or
    // they are reported as written by nobody.
    std::map<std::string, Stored> model;
    Report report;
    const auto failed = [&](int n, std::string_view what, const Request& r, std::string_view answer) {
        report.failures.push_back(fmt::format(
            "line {}: {}\n  request: {}\n  answer:  {}", n, what, shorten(r.line), shorten(answer)));
    };
    for (int n = 0; n < options.lines; ++n) {
        // The last line reads the store back, whatever the count.
        const Request r = n + 1 == options.lines ? gen.store_read() : gen.next(n);
        // Called before the line is handled, so if the protocol crashes the caller has already
        // been given the line that did it.
        if (options.trace)
            options.trace(n, r.line);
        // A refused request changes nothing: the statics read the same after it.
        const std::string statics_before
            = r.expect == Expect::refused ? protocol.handle(R"({"op":"statics"})") : std::string();
        // For a line that must be refused, the statics are read just before and just after it with
        // nothing in between, so a difference in the two texts points to this request. These extra
        // reads are not counted as lines.
        const std::string answer = protocol.handle(r.line);
        if (r.expect == Expect::refused && protocol.handle(R"({"op":"statics"})") != statics_before)
            failed(n, "a refused request changed the statics", r, answer);
        ++report.lines;
        report.invalid += r.expect == Expect::refused ? 1 : 0;
        if (answer.find('\n') != std::string::npos)
            failed(n, "the answer is more than one line", r, answer);
        auto parsed = engine::content::parse(answer, "answer");
        const Node* ok = parsed ? parsed->find("ok") : nullptr;
        if (!parsed || !parsed->is_object() || !ok || !ok->is_bool()) {
            failed(n, "the answer is not a JSON object with an \"ok\" field", r, answer);
            // Without a readable answer there is nothing to add to the model or to learn; the line
            // has already been counted.
            continue;
        }
        if (ok->as_bool()) {
            ++report.accepted;
        } else if (const Node* e = parsed->find("error"); !e || !e->is_string() || e->as_string().empty()) {
            failed(n, "a refusal without an error text", r, answer);
        }
        if (r.expect == Expect::refused && ok->as_bool())
            failed(n, fmt::format("an invalid request was accepted ({})", r.why), r, answer);
        if (r.expect == Expect::accepted && !ok->as_bool())
            failed(n, "a valid request was refused", r, answer);
        // Adds up the frames that accepted answers report; an answer without a whole number there
        // adds nothing.
        if (const Node* f = parsed->find("frames"); ok->as_bool() && f && f->is_int())
            report.frames += f->as_int();
        // The model takes a write only once it is accepted. A valid write that was refused is thus
        // reported for its own line and not again as a lost key at later store reads.
        if (r.write && ok->as_bool())
            model[r.write->first] = r.write->second;
        if (r.reads_store && ok->as_bool()) {
            ++report.store_checks;
            for (const auto& what : compare_store(*parsed, model))
                failed(n, what, r, "(the store answer)");
        }
        // Comes last for each line and before the next one is made, as the next line may draw on
        // the paths, classes and statics found here.
        gen.learn(r, *parsed);
    }
    return report;
}

} // namespace automation_fuzz
