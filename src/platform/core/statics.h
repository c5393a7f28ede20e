// src/platform/core/statics.h
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "platform/json/result.h"

namespace engine {

using content::Node;
class LoadContext;

// The game's process-wide shared state: the static fields of its classes.
// Each class declares its statics in its reflect() (ClassBuilder::static_field)
// with their launch values; automation reads and sets them by class and field,
// and reset() puts them all back, as a new launch would. Scene loads leave
// them alone.
class Statics {
public:
    struct Entry {
        std::string cls;
        std::string field;
        std::string type_name;
        const void* address = nullptr; // the static itself
        std::function<Node()> get;
        std::function<Result<void>(const Node&, LoadContext&)> set;
        std::function<void()> reset; // back to the launch value
        // References: the position of the handle at `ref` within this static
        // (0, or the entry of a list); nullopt when it is none of its handles.
        // Empty for statics that hold no references.
        std::function<std::optional<std::size_t>(const void* ref)> find_ref;
    };

    // A static already present (its class registered again) keeps its first entry.
    void add(Entry e);
    // Every static back to its launch value.
    void reset();

    const std::vector<Entry>& entries() const { return m_entries; }
    const Entry* find(std::string_view cls, std::string_view field) const;

private:
    std::vector<Entry> m_entries;
};

Statics& statics();

} // namespace engine
