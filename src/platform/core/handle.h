// src/platform/core/handle.h
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/core/script_error.h"

namespace engine {

// Identity of a live object or component: a slot index plus the slot's
// generation. Index 0 is never used, so a zero id is empty.
struct HandleId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(HandleId, HandleId) = default;
};

// Base of everything a weak handle can point at. Copying gives the copy its
// own fresh identity; the slot is released when the object dies, so every
// handle to it reads empty from then on.
class Tracked {
public:
    Tracked();
    Tracked(const Tracked&);
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked();

    HandleId handle_id() const { return m_id; }

private:
    HandleId m_id;
};

namespace handles {
// The live target of an id, or nullptr once it died.
Tracked* resolve(HandleId id);
std::size_t live_count();
} // namespace handles

// Thrown by an empty handle used through -> or *. It carries the address of
// the handle, so the error boundary can name the field or static it is.
class EmptyRefError : public ScriptError {
public:
    explicit EmptyRefError(const void* ref);
    const void* ref() const { return m_ref; }

private:
    const void* m_ref;
};

// Out of line: the throw stays off the path of every handle that is set.
[[noreturn]] void throw_empty_ref(const void* ref);

// A weak handle. Reads empty once its target is destroyed; using an empty
// handle through -> or * is a script error.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) { }
    Ref(T* target)
    {
        if (target)
            m_id = static_cast<const Tracked*>(target)->handle_id();
    }
    Ref(T& target)
        : m_id(static_cast<const Tracked&>(target).handle_id())
    {
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other)
        : Ref(other.get())
    {
    }

    // The target, or nullptr.
    T* get() const
    {
        if (m_id.index == 0)
            return nullptr;
        Tracked* t = handles::resolve(m_id);
        if constexpr (std::is_same_v<T, Tracked>)
            return t;
        else
            return t ? dynamic_cast<T*>(t) : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return &checked(); }
    T& operator*() const { return checked(); }
    HandleId id() const { return m_id; }
    void reset() { m_id = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    T& checked() const
    {
        T* t = get();
        if (!t)
            throw_empty_ref(this);
        return *t;
    }

    HandleId m_id;
};

} // namespace engine
