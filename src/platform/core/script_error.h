// src/platform/core/script_error.h
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace engine {

// A fault inside game code that the error boundary turns into a log line:
// an empty handle used, a table index outside the table, a text that is not
// a number. Thrown only by checked access; caught only by the boundary.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class... Args> [[noreturn]] void script_error(fmt::format_string<Args...> f, Args&&... args)
{
    throw ScriptError(fmt::format(f, std::forward<Args>(args)...));
}

// A table set in content (levels, rewards, images...). Indexing outside it is
// a script error, never undefined behaviour.
template <class T> class List : public std::vector<T> {
public:
    using std::vector<T>::vector;
    List() = default;
    List(std::vector<T> v)
        : std::vector<T>(std::move(v))
    {
    }

    T& operator[](std::ptrdiff_t i) { return this->at_checked(i); }
    const T& operator[](std::ptrdiff_t i) const { return const_cast<List*>(this)->at_checked(i); }
    int length() const { return static_cast<int>(this->size()); }

private:
    T& at_checked(std::ptrdiff_t i)
    {
        if (i < 0 || static_cast<std::size_t>(i) >= this->size())
            script_error("index {} outside a table of {} entries", i, this->size());
        return std::vector<T>::operator[](static_cast<std::size_t>(i));
    }
};

// Parses a whole text as an integer; anything else is a script error.
int parse_int(const std::string& text);

} // namespace engine
