/*
 * Keeps one process-wide list of static fields, which add() fills, find() searches in order and
 * reset() walks.
 */
#include "platform/core/statics.h"

#include <algorithm>

namespace engine {

void Statics::add(Entry e)
{
    // The address decides, not the names, so one static listed under two names enters once.
    const bool known = std::any_of(
        m_entries.begin(), m_entries.end(), [&](const Entry& x) { return x.address == e.address; });
    if (!known)
        m_entries.push_back(std::move(e));
}

void Statics::reset()
{
    for (const auto& e : m_entries)
        e.reset();
}

const Statics::Entry* Statics::find(std::string_view cls, std::string_view field) const
{
    for (const auto& e : m_entries)
        if (e.cls == cls && e.field == field)
            return &e;
    return nullptr;
}

Statics& statics()
{
    static Statics s; // the game's statics live for the process
    return s;
}

} // namespace engine
