// src/platform/core/statics.h
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/reflection.h"

namespace engine {

// The game's process-wide shared state (static fields of its classes),
// registered once so automation can read and set it by class and field.
class Statics {
public:
    struct Entry {
        std::string cls;
        std::string field;
        std::string type_name;
        std::function<Node()> get;
        std::function<Result<void>(const Node&, LoadContext&)> set;
    };

    template <class T> void add(std::string cls, std::string field, T* ptr)
    {
        using C = FieldCodec<T>;
        m_entries.push_back(
            Entry { std::move(cls), std::move(field), C::name(), [ptr] { return C::save(*ptr); },
                [ptr](const Node& n, LoadContext& ctx) { return C::load(*ptr, n, ctx); } });
    }

    const std::vector<Entry>& entries() const { return m_entries; }
    const Entry* find(std::string_view cls, std::string_view field) const
    {
        for (const auto& e : m_entries)
            if (e.cls == cls && e.field == field)
                return &e;
        return nullptr;
    }

private:
    std::vector<Entry> m_entries;
};

Statics& statics();

} // namespace engine
