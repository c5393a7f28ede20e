/*
 * Gives each tracked object a slot in one shared table and turns handle ids back into pointers; it
 * also holds the empty-reference error and a strict integer parser. Construction takes a slot and
 * destruction frees it with a new generation, so old ids stop matching even after the slot is
 * reused.
 */
#include "platform/core/handle.h"

#include <charconv>
#include <vector>

namespace engine {
namespace {

struct Slot {
    Tracked* target = nullptr;
    std::uint32_t generation = 1;
};

struct Table {
    std::vector<Slot> slots = std::vector<Slot>(1); // slot 0 stays empty
    std::vector<std::uint32_t> free;
    std::size_t live = 0;
};

Table& table()
{
    static Table t; // process-wide: statics hold handles across scene loads
    return t;
}

HandleId acquire(Tracked* target)
{
    // Reuses the most recently freed slot before growing the table.
    auto& t = table();
    std::uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[index].target = target;
    ++t.live;
    return HandleId { index, t.slots[index].generation };
}

} // namespace

Tracked::Tracked()
    : m_id(acquire(this))
{
}
Tracked::Tracked(const Tracked&)
    : m_id(acquire(this))
{
}

Tracked::~Tracked()
{
    auto& t = table();
    Slot& s = t.slots[m_id.index];
    s.target = nullptr;
    // With slot 1 at generation 1, this makes it 2. The next owner gets {1, 2}, and a leftover {1,
    // 1} resolves to null.
    ++s.generation;
    t.free.push_back(m_id.index);
    --t.live;
}

namespace handles {
Tracked* resolve(HandleId id)
{
    auto& t = table();
    if (id.index == 0 || id.index >= t.slots.size())
        return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.target : nullptr;
}
std::size_t live_count()
{
    return table().live;
}
} // namespace handles

EmptyRefError::EmptyRefError(const void* ref)
    : ScriptError("empty reference used (its target is missing or was destroyed)")
    , m_ref(ref)
{
}

void throw_empty_ref(const void* ref)
{
    throw EmptyRefError(ref);
}

int parse_int(const std::string& text)
{
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts a minus sign but no plus, so a leading plus is stepped over.
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be used up: "12a", " 12", an empty string and a value too big for int
    // are all reported.
    if (ec != std::errc {} || ptr != last || first == last)
        script_error("\"{}\" is not a whole number", text);
    return value;
}

} // namespace engine
