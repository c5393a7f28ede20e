/*
 * Converts a run's header and input to and from the nodes of a replay record, reads a whole record
 * file, and computes the hashes a replay is checked with. Record::read takes one node per line:
 * the first goes through Header::from_node, later ones become frame entries, checkpoints or the
 * end mark. encode_input and apply_input are two halves of one format, as are Header's to_node and
 * from_node, so a key or list layout has to change in both together. state_hash and hash_content
 * share one hasher; changing what it is fed, or in which order, makes the hashes in existing
 * records useless.
 */
#include "platform/replay/record.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace engine::replay {
namespace {

// FNV-1a over 64-bit little-endian words (the tail byte by byte): the same
// on every platform the game builds for, and eight times fewer steps than
// byte-wise FNV for the content files every run hashes at start.
class Hasher {
public:
    // Takes eight bytes per step, then the rest one at a time: 19 bytes make two word steps and
    // three byte steps, five in all. The length is not mixed in, so data of varying length that is
    // followed by more needs text() instead.
    void bytes(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w = 0;
            // memcpy because p + i need not be aligned for a 64-bit read.
            std::memcpy(&w, p + i, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            w = __builtin_bswap64(w);
#endif
            step(w);
        }
        for (; i < n; ++i)
            step(p[i]);
    }
    void u64(std::uint64_t v)
    {
        bytes(&v, sizeof v);
    }
    // Hashes the bit pattern, not the numeric value, so 0.0 and -0.0 give different hashes
    // although they compare equal.
    void f32(float v)
    {
        std::uint32_t bits = 0; // libc++ 13 (the web build) has no std::bit_cast
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    void text(std::string_view s)
    {
        // The length goes first so that neighbouring texts cannot run together: "ab" then "c"
        // hashes differently from "a" then "bc".
        u64(s.size());
        bytes(s.data(), s.size());
    }
    void vec(Vec3 v)
    {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    std::uint64_t value() const
    {
        return m_h;
    }

private:
    void step(std::uint64_t v)
    {
        // The xor has to come before the multiplication, as FNV-1a defines it. The product wraps
        // modulo 2^64, which is well defined for unsigned integers.
        m_h ^= v;
        m_h *= 0x100000001b3ull;
    }
    std::uint64_t m_h = 0xcbf29ce484222325ull;
};

Node floats(std::initializer_list<float> values)
{
    Node a = Node::array();
    for (float v : values)
        a.push(Node(v));
    return a;
}

// An unordered set has no fixed iteration order; sorting makes equal sets come out as equal text.
Node sorted(const std::unordered_set<std::string>& keys)
{
    std::vector<std::string> v(keys.begin(), keys.end());
    std::sort(v.begin(), v.end());
    Node a = Node::array();
    for (auto& k : v)
        a.push(Node(std::move(k)));
    return a;
}

// The same() overloads decide whether encode_input writes a field at all. They compare exactly, so
// the smallest movement is recorded, and a member left out here could change without reaching the
// record.
bool same(const Touch& a, const Touch& b)
{
    return a.id == b.id && a.position == b.position && a.delta == b.delta && a.phase == b.phase;
}

bool same(const PointerEvent& a, const PointerEvent& b)
{
    return a.kind == b.kind && a.pointer == b.pointer && a.position == b.position;
}

bool same(const DriveAxes& a, const DriveAxes& b)
{
    return a.throttle == b.throttle && a.brake == b.brake && a.steer == b.steer && a.handbrake == b.handbrake;
}

// The order of the elements counts. Lists of different length are unequal because std::equal is
// given both end iterators.
template <class T> bool same_list(const std::vector<T>& a, const std::vector<T>& b)
{
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const T& x, const T& y) { return same(x, y); });
}

// Writes the fixed layout that read_axes expects: three numbers, then the handbrake as a bool.
Node axes(const DriveAxes& d)
{
    Node a = floats({ d.throttle, d.brake, d.steer });
    a.push(Node(d.handbrake));
    return a;
}

// Readers for apply_input: each fails naming the field.
Result<std::vector<float>> numbers(const Node& n, std::string_view field, std::size_t count)
{
    // The count has to match exactly, which lets callers index the result without checks of their
    // own.
    if (!n.is_array() || n.items().size() != count)
        return fail("input \"{}\": a list of {} numbers", field, count);
    std::vector<float> out;
    for (const Node& v : n.items()) {
        if (!v.is_number())
            return fail("input \"{}\": a list of {} numbers", field, count);
        out.push_back(static_cast<float>(v.as_number()));
    }
    return out;
}

// Names listed twice collapse into one, since the result is a set.
Result<std::unordered_set<std::string>> names(const Node& n, std::string_view field)
{
    if (!n.is_array())
        return fail("input \"{}\": a list of key names", field);
    std::unordered_set<std::string> out;
    for (const Node& v : n.items()) {
        if (!v.is_string())
            return fail("input \"{}\": a list of key names", field);
        out.insert(v.as_string());
    }
    return out;
}

Result<DriveAxes> read_axes(const Node& n, std::string_view field)
{
    // The length is tested before entry 3 is looked at, so a short list fails here instead of
    // being read past its end.
    if (!n.is_array() || n.items().size() != 4 || !n.items()[3].is_bool())
        return fail("input \"{}\": [throttle, brake, steer, handbrake]", field);
    DriveAxes d;
    // Position in the list selects the member; the order has to stay that of axes().
    float* parts[] = { &d.throttle, &d.brake, &d.steer };
    for (std::size_t i = 0; i < 3; ++i) {
        if (!n.items()[i].is_number())
            return fail("input \"{}\": [throttle, brake, steer, handbrake]", field);
        *parts[i] = static_cast<float>(n.items()[i].as_number());
    }
    d.handbrake = n.items()[3].as_bool();
    return d;
}

// [id, x, y, dx, dy, phase] / [kind, pointer, x, y]: the enums by number.
Result<long long> whole(const Node& n, std::string_view field, long long lo, long long hi)
{
    // Both bounds are inclusive. For enums the check has to come before the cast, so that a number
    // beyond the last enumerator is refused rather than cast.
    if (!n.is_int() || n.as_int() < lo || n.as_int() > hi)
        return fail("input \"{}\": {} is not a whole number from {} to {}", field, content::write(n), lo, hi);
    return static_cast<long long>(n.as_int());
}

// The caller has already checked the list's length; i is not checked here.
Result<float> number_at(const Node& list, std::size_t i, std::string_view field)
{
    if (!list.items()[i].is_number())
        return fail("input \"{}\": entry {} is not a number", field, i);
    return static_cast<float>(list.items()[i].as_number());
}

// The whole text as a number in that base.
bool parse_u64(std::string_view s, int base, std::uint64_t& out)
{
    const char* end = s.data() + s.size();
    // from_chars accepts no leading spaces, no sign for an unsigned type and no "0x", and it
    // reports overflow as an error.
    const auto r = std::from_chars(s.data(), end, out, base);
    // Requiring the end to be reached rejects trailing characters: "12x" in base 10 stops at the
    // x. In that case out already holds 12, so callers have to drop it when this returns false.
    return !s.empty() && r.ec == std::errc() && r.ptr == end;
}

// The names follow the order of the alternatives in store::Value, and Header::from_node compares
// against the same words. Reordering the variant would label values wrongly and would also change
// state_hash, which mixes in the index.
const char* type_name(const store::Value& v)
{
    switch (v.index()) {
    case 0:
        return "int";
    case 1:
        return "float";
    default:
        return "text";
    }
}

} // namespace

// Padded to 16 digits, so 255 becomes 00000000000000ff; Record::read parses this form back in base
// 16.
std::string hex(std::uint64_t v)
{
    return fmt::format("{:016x}", v);
}

// Gives one hash per regular file below dir. A single unreadable file fails the whole call, so a
// returned list has no silent gaps from failed reads.
Result<std::vector<ContentFile>> hash_content(const std::filesystem::path& dir)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<ContentFile> out;
    // A failure to open the directory or to advance ends the loop through ec, which is then
    // reported after it.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        auto text = content::read_text(it->path());
        if (!text)
            return fail("cannot read {} ({})", it->path().string(), text.error().message);
        Hasher h;
        h.bytes(text->data(), text->size());
        // Paths are relative and use forward slashes, so the same content compares equal from
        // another folder or operating system.
        out.push_back({ it->path().lexically_relative(dir).generic_string(), hex(h.value()) });
    }
    if (ec)
        return fail("cannot list {}: {}", dir.string(), ec.message());
    // Directory iteration has no specified order; sorting makes the list repeatable.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return out;
}

// Returns an empty text when both lists agree. For example, recorded a=1, b=2 against now b=3, c=4
// gives "changed b; missing a; added c". The order of the input lists does not matter, because
// both are first put into maps by path.
std::string compare_content(const std::vector<ContentFile>& recorded, const std::vector<ContentFile>& now)
{
    std::map<std::string, std::string> before, after;
    for (const auto& f : recorded)
        before[f.path] = f.hash;
    for (const auto& f : now)
        after[f.path] = f.hash;
    std::vector<std::string> changed, missing, added;
    for (const auto& [path, hash] : before) {
        auto it = after.find(path);
        if (it == after.end())
            missing.push_back(path);
        else if (it->second != hash)
            changed.push_back(path);
    }
    // Paths present on both sides were settled by the first pass, so this one looks only for new
    // ones.
    for (const auto& [path, hash] : after)
        if (!before.count(path))
            added.push_back(path);
    std::string out;
    for (const auto& [what, list] :
        { std::pair { "changed", &changed }, { "missing", &missing }, { "added", &added } }) {
        if (list->empty())
            continue;
        if (!out.empty())
            out += "; ";
        out += fmt::format("{} {}", what, fmt::join(*list, ", "));
    }
    return out;
}

// Covers the active scene, the objects' names, active flags and local transforms, and the progress
// store. State outside these can differ without changing the hash until it affects one of them.
// Objects and store entries are hashed in the order they are visited, so that order has to be the
// same in recording and replay.
std::uint64_t state_hash(const World& world)
{
    Hasher h;
    h.u64(static_cast<std::uint64_t>(world.active_scene().index));
    h.text(world.active_scene().name);
    world.for_each_object([&h](Object& o) {
        h.text(o.name());
        h.u64(o.active_self() ? 1 : 0);
        // The child count brings the shape of the tree into the hash. For objects visited as A, B,
        // C, two children under A give 2, 0, 0, while a chain gives 1, 1, 0.
        h.u64(o.children().size());
        const Transform& t = o.transform();
        h.vec(t.local_position);
        h.f32(t.local_rotation.w);
        h.f32(t.local_rotation.x);
        h.f32(t.local_rotation.y);
        h.f32(t.local_rotation.z);
        h.vec(t.local_scale);
    });
    // A world without a progress store simply adds nothing here.
    if (const auto* s = world.get<store::ProgressStore>()) {
        for (const auto& [key, value] : s->entries()) {
            h.text(key);
            // The index keeps types apart: int 0 and float 0.0 both feed a zero value and differ
            // only in this step.
            h.u64(value.index());
            // Widened through a signed 64-bit type, so -1 becomes all one bits whatever the
            // platform.
            if (const int* i = std::get_if<int>(&value))
                h.u64(static_cast<std::uint64_t>(static_cast<std::int64_t>(*i)));
            else if (const float* f = std::get_if<float>(&value))
                h.f32(*f);
            else
                h.text(std::get<std::string>(value));
        }
    }
    return h.value();
}

// Writes only the fields that differ from base, and an empty object if none do. The result is
// right only when applied to a state equal to base. A mouse moving from (10, 20) to (12, 20)
// yields just "mouse" with [12, 20]; the unchanged y is written too, because fields are replaced
// whole.
Node encode_input(const InputState& base, const InputState& now)
{
    Node d = Node::object();
    if (now.screen_size != base.screen_size)
        d.set("screen", floats({ now.screen_size.x, now.screen_size.y }));
    if (now.ui_scale != base.ui_scale)
        d.set("ui_scale", Node(now.ui_scale));
    // A changed list is written in full, not element by element. When the last touch goes away
    // this writes an empty list, which tells apply_input to clear its own.
    if (!same_list(now.touches, base.touches)) {
        Node list = Node::array();
        for (const Touch& t : now.touches) {
            Node e = Node::array();
            e.push(Node(static_cast<std::int64_t>(t.id)));
            for (float v : { t.position.x, t.position.y, t.delta.x, t.delta.y })
                e.push(Node(v));
            // Phases are stored by number, so renumbering the enum would change the meaning of
            // existing records.
            e.push(Node(static_cast<int>(t.phase)));
            list.push(std::move(e));
        }
        d.set("touches", std::move(list));
    }
    if (now.mouse_position != base.mouse_position)
        d.set("mouse", floats({ now.mouse_position.x, now.mouse_position.y }));
    if (now.mouse_down != base.mouse_down)
        d.set("mouse_down", Node(now.mouse_down));
    if (!same_list(now.pointer_events, base.pointer_events)) {
        Node list = Node::array();
        for (const PointerEvent& e : now.pointer_events) {
            Node a = Node::array();
            a.push(Node(static_cast<int>(e.kind)));
            a.push(Node(static_cast<std::int64_t>(e.pointer)));
            a.push(Node(e.position.x));
            a.push(Node(e.position.y));
            list.push(std::move(a));
        }
        d.set("ptr", std::move(list));
    }
    if (now.keys_down != base.keys_down)
        d.set("keys", sorted(now.keys_down));
    if (now.keys_pressed != base.keys_pressed)
        d.set("pressed", sorted(now.keys_pressed));
    if (now.keys_released != base.keys_released)
        d.set("released", sorted(now.keys_released));
    if (now.acceleration != base.acceleration)
        d.set("tilt", floats({ now.acceleration.x, now.acceleration.y, now.acceleration.z }));
    if (!same(now.gamepad, base.gamepad))
        d.set("pad", axes(now.gamepad));
    // Once the has_value test finds both sides alike and now holds a value, base holds one too, so
    // both can be dereferenced. A dropped override is written as null, since leaving the key out
    // means "unchanged".
    if (now.drive_override.has_value() != base.drive_override.has_value()
        || (now.drive_override && !same(*now.drive_override, *base.drive_override)))
        d.set("drive", now.drive_override ? axes(*now.drive_override) : Node());
    if (now.text_input != base.text_input)
        d.set("text", Node(now.text_input));
    return d;
}

// Overwrites the fields present in delta and leaves the others alone. On an error, fields handled
// earlier stay changed, so the state should not be used further; play() ends the replay in that
// case.
Result<void> apply_input(InputState& state, const Node& delta)
{
    if (!delta.is_object())
        return fail("input: an object of changed fields");
    for (const auto& [key, v] : delta.members()) {
        if (key == "screen" || key == "mouse") {
            auto xy = numbers(v, key, 2);
            if (!xy)
                return fail(xy.error());
            (key == "screen" ? state.screen_size : state.mouse_position) = Vec2((*xy)[0], (*xy)[1]);
        } else if (key == "ui_scale") {
            if (!v.is_number())
                return fail("input \"ui_scale\": a number");
            state.ui_scale = static_cast<float>(v.as_number());
        } else if (key == "tilt") {
            auto a = numbers(v, key, 3);
            if (!a)
                return fail(a.error());
            state.acceleration = Vec3((*a)[0], (*a)[1], (*a)[2]);
        } else if (key == "mouse_down") {
            if (!v.is_bool())
                return fail("input \"mouse_down\": true or false");
            state.mouse_down = v.as_bool();
        } else if (key == "touches") {
            if (!v.is_array())
                return fail("input \"touches\": a list");
            std::vector<Touch> touches;
            for (const Node& e : v.items()) {
                if (!e.is_array() || e.items().size() != 6)
                    return fail("input \"touches\": [id, x, y, dx, dy, phase] each");
                Touch t;
                auto id = whole(e.items()[0], key, std::numeric_limits<long long>::min(),
                    std::numeric_limits<long long>::max());
                // The cast below relies on this range, which takes Cancelled as the highest phase
                // number.
                auto phase = whole(e.items()[5], key, 0, static_cast<long long>(TouchPhase::Cancelled));
                if (!id)
                    return fail(id.error());
                if (!phase)
                    return fail(phase.error());
                float xy[4];
                for (std::size_t i = 0; i < 4; ++i) {
                    // Offset by one because entry 0 is the id; entries 1 to 4 are x, y, dx and dy.
                    auto n = number_at(e, i + 1, key);
                    if (!n)
                        return fail(n.error());
                    xy[i] = *n;
                }
                t.id = *id;
                t.position = Vec2(xy[0], xy[1]);
                t.delta = Vec2(xy[2], xy[3]);
                t.phase = static_cast<TouchPhase>(*phase);
                touches.push_back(t);
            }
            // The list is replaced only after each of its entries has been read, so a bad entry
            // leaves the old touches in place.
            state.touches = std::move(touches);
        } else if (key == "ptr") {
            if (!v.is_array())
                return fail("input \"ptr\": a list");
            std::vector<PointerEvent> events;
            for (const Node& e : v.items()) {
                if (!e.is_array() || e.items().size() != 4)
                    return fail("input \"ptr\": [kind, pointer, x, y] each");
                auto kind = whole(e.items()[0], key, 0, static_cast<long long>(PointerEvent::Kind::Cancel));
                auto pointer = whole(e.items()[1], key, std::numeric_limits<long long>::min(),
                    std::numeric_limits<long long>::max());
                auto x = number_at(e, 2, key);
                auto y = number_at(e, 3, key);
                // A bad entry gets one message showing the layout, in place of the more specific
                // errors from whole() and number_at().
                if (!kind || !pointer || !x || !y)
                    return fail("input \"ptr\": [kind, pointer, x, y] each");
                events.push_back({ static_cast<PointerEvent::Kind>(*kind), *pointer, Vec2(*x, *y) });
            }
            state.pointer_events = std::move(events);
        } else if (key == "keys" || key == "pressed" || key == "released") {
            auto set = names(v, key);
            if (!set)
                return fail(set.error());
            (key == "keys"             ? state.keys_down
                    : key == "pressed" ? state.keys_pressed
                                       : state.keys_released)
                = std::move(*set);
        } else if (key == "pad") {
            auto a = read_axes(v, key);
            if (!a)
                return fail(a.error());
            state.gamepad = *a;
        } else if (key == "drive") {
            // null removes the override, which differs from an override with all axes at zero.
            if (v.is_null()) {
                state.drive_override.reset();
            } else {
                auto a = read_axes(v, key);
                if (!a)
                    return fail(a.error());
                state.drive_override = *a;
            }
        } else if (key == "text") {
            if (!v.is_string())
                return fail("input \"text\": a text");
            state.text_input = v.as_string();
        } else {
            // An unknown key is an error rather than skipped, since ignoring input would let the
            // replay drift. A field added to encode_input therefore needs a branch here.
            return fail("input: unknown field \"{}\"", key);
        }
    }
    return {};
}

Node Header::to_node() const
{
    Node n = Node::object();
    n.set("replay", kFormatVersion);
    n.set("build", build);
    // Integers in a node are signed 64-bit. A seed up to 2^63 - 1 is written as a number, and a
    // larger one such as 9223372036854775808 as decimal text.
    if (seed <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        n.set("seed", static_cast<std::int64_t>(seed));
    else
        n.set("seed", std::to_string(seed));
    n.set("options", options);
    Node files = Node::object();
    for (const auto& f : content)
        files.set(f.path, f.hash);
    n.set("content", std::move(files));
    Node entries = Node::array();
    for (const auto& [key, value] : store) {
        Node e = Node::array();
        e.push(key);
        // The type goes beside the value because a number such as 1 does not tell whether it was
        // an int or a float.
        e.push(type_name(value));
        std::visit([&e](const auto& v) { e.push(Node(v)); }, value);
        entries.push(std::move(e));
    }
    n.set("store", std::move(entries));
    Node rc = Node::object();
    for (const auto& [key, value] : remote_config)
        rc.set(key, value);
    n.set("remote_config", std::move(rc));
    return n;
}

// The version is the one required field. Missing fields keep their defaults, but a malformed seed
// or store entry fails the read, since a run started from wrong values could not match.
Result<Header> Header::from_node(const Node& n)
{
    const Node* version = n.find("replay");
    if (!version || !version->is_int())
        return fail("not a replay record (its first line has no \"replay\" version)");
    // The version has to be equal; older records are refused as well as newer ones.
    if (version->as_int() != kFormatVersion)
        return fail(
            "a replay record of version {}; this game reads version {}", version->as_int(), kFormatVersion);
    Header h;
    if (const Node* b = n.find("build"); b && b->is_string())
        h.build = b->as_string();
    if (const Node* s = n.find("seed")) {
        // Accepts both forms to_node writes. A negative number such as -1 fails this test, is not
        // a text either, and so ends in the error.
        if (s->is_int() && s->as_int() >= 0)
            h.seed = static_cast<std::uint64_t>(s->as_int());
        else if (!s->is_string() || !parse_u64(s->as_string(), 10, h.seed))
            return fail("\"seed\" is a whole number");
    }
    if (const Node* o = n.find("options"); o && o->is_object())
        h.options = *o;
    if (const Node* c = n.find("content"); c && c->is_object())
        for (const auto& [path, hash] : c->members())
            h.content.push_back({ path, hash.is_string() ? hash.as_string() : std::string() });
    if (const Node* s = n.find("store"); s && s->is_array()) {
        for (const Node& e : s->items()) {
            const auto& it = e.items();
            if (!e.is_array() || it.size() != 3 || !it[0].is_string() || !it[1].is_string())
                return fail("\"store\": [key, type, value] each");
            const std::string& type = it[1].as_string();
            // The stored type decides which alternative is rebuilt. A "float" may arrive as a
            // whole number, while an "int" may not have a fraction.
            if (type == "int" && it[2].is_int())
                h.store.emplace_back(it[0].as_string(), static_cast<int>(it[2].as_int()));
            else if (type == "float" && it[2].is_number())
                h.store.emplace_back(it[0].as_string(), static_cast<float>(it[2].as_number()));
            else if (type == "text" && it[2].is_string())
                h.store.emplace_back(it[0].as_string(), it[2].as_string());
            else
                return fail("\"store\": key '{}' has a bad type or value", it[0].as_string());
        }
    }
    if (const Node* rc = n.find("remote_config"); rc && rc->is_object())
        for (const auto& [key, value] : rc->members())
            if (value.is_bool())
                h.remote_config[key] = value.as_bool();
    return h;
}

// Looks only at the back of each list, so both have to be in ascending frame order. With a last
// entry at frame 40, a last checkpoint at 60 and no end mark the result is 60; a record with none
// of these gives 0.
long long Record::last_frame() const
{
    long long last = end ? end->frame : 0;
    if (!frames.empty())
        last = std::max(last, frames.back().frame);
    if (!checkpoints.empty())
        last = std::max(last, checkpoints.back().frame);
    return last;
}

Result<Record> Record::read(const std::filesystem::path& file)
{
    auto text = content::read_text(file);
    if (!text)
        return fail("cannot read {} ({})", file.string(), text.error().message);
    const std::string name = file.filename().string();
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text->size();) {
        // The min turns "not found" into the end of the text, so a last line without a newline is
        // kept. A final newline adds no empty line: "a\nb\n" gives two lines.
        const std::size_t nl = std::min(text->find('\n', at), text->size());
        lines.push_back(text->substr(at, nl - at));
        at = nl + 1;
    }
    // A file that does not end in a newline was cut off mid-line.
    const bool complete = !text->empty() && text->back() == '\n';
    if (lines.empty())
        return fail("{} is empty", name);

    Record r;
    // Finds or starts the entry for a frame, so several lines can add to one. Frames 5, 5, 7 make
    // two entries, and a 6 after that is an error. The pointer is good only until the next entry
    // is added, so it is fetched anew for each line.
    auto entry = [&r](long long frame) -> Result<FrameEntry*> {
        if (r.frames.empty() || r.frames.back().frame < frame)
            r.frames.push_back(FrameEntry { frame, {}, {}, {}, {}, {} });
        else if (r.frames.back().frame > frame)
            return fail("frame {} comes after frame {}", frame, r.frames.back().frame);
        return &r.frames.back();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        auto at = [&](const Error& e) { return fail("{} line {}: {}", name, i + 1, e.message); };
        auto node = content::parse(line, name);
        if (!node) {
            // Only a broken last line without its newline is forgiven, and the lines before it are
            // kept. A header cut short is still an error, because nothing could be replayed
            // without it.
            if (i + 1 == lines.size() && !complete && i > 0)
                break; // the crash cut this line short
            return at(node.error());
        }
        if (i == 0) {
            auto h = Header::from_node(*node);
            if (!h)
                return at(h.error());
            r.header = std::move(*h);
            continue;
        }
        const Node* f = node->find("f");
        if (!f || !f->is_int() || f->as_int() < 0)
            return at(Error { "a line needs a frame number \"f\"" });
        const long long frame = f->as_int();
        // A "hash" marks the line as a checkpoint. It creates no frame entry and so does not pass
        // through the order check in entry().
        if (const Node* hash = node->find("hash")) {
            const Node* t = node->find("t");
            if (!hash->is_string() || !t || !t->is_number())
                return at(Error { "a checkpoint has a text \"hash\" and a number \"t\"" });
            Checkpoint c { frame, t->as_number(), 0 };
            if (!parse_u64(hash->as_string(), 16, c.hash))
                return at(Error { "\"hash\" is 16 hex digits" });
            // The end mark is a checkpoint kept apart from the others: play() takes the length of
            // the replay from it and compares it last.
            if (const Node* end = node->find("end"); end && end->is_bool() && end->as_bool())
                r.end = c;
            else
                r.checkpoints.push_back(c);
            continue;
        }
        auto e = entry(frame);
        if (!e)
            return at(e.error());
        // A line holds one kind of thing: a request, a script error, or the frame's settings.
        // Requests and errors pile up in file order, which is the order play() sends requests in
        // and expects errors in.
        if (const Node* req = node->find("req")) {
            if (!req->is_object())
                return at(Error { "\"req\" is an automation request object" });
            (*e)->requests.push_back(*req);
        } else if (const Node* err = node->find("error")) {
            (*e)->errors.push_back(err->is_string() ? err->as_string() : content::write(*err));
        } else {
            // Each setting is optional. One that is absent stays empty in the entry, which play()
            // takes as "same as before".
            if (const Node* dt = node->find("dt")) {
                if (!dt->is_number())
                    return at(Error { "\"dt\" is a number of seconds" });
                (*e)->dt = dt->as_number();
            }
            if (const Node* s = node->find("scale")) {
                if (!s->is_number())
                    return at(Error { "\"scale\" is a number" });
                (*e)->scale = static_cast<float>(s->as_number());
            }
            if (const Node* input = node->find("in")) {
                if (!input->is_object())
                    return at(Error { "\"in\" is an object of changed input fields" });
                (*e)->input = *input;
            }
        }
    }
    return r;
}

} // namespace engine::replay
