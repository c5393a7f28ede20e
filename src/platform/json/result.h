// src/platform/json/result.h
#pragma once

#include <string>
#include <utility>

#include <fmt/format.h>
#include <tl/expected.hpp>

namespace engine {

// An expected failure of engine code: what went wrong and where, written for
// a log line or an automation answer.
struct Error {
    std::string message;
};

template <class T> using Result = tl::expected<T, Error>;

// Builds the failure side of a Result: return fail("store: {} unreadable", path);
template <class... Args> tl::unexpected<Error> fail(fmt::format_string<Args...> f, Args&&... args)
{
    return tl::unexpected(Error { fmt::format(f, std::forward<Args>(args)...) });
}

inline tl::unexpected<Error> fail(Error e)
{
    return tl::unexpected(std::move(e));
}

} // namespace engine
