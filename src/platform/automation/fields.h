// src/platform/automation/fields.h
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace engine::automation {

using content::Node;

// Reading a request's fields, by one set of rules for every op so that no op
// reads a field differently: a field of the wrong kind or outside its range
// is refused with an error naming the field, the kind it takes and its range
// ("\"depth\": expected a whole number from 0 to 2147483647, got text"),
// never replaced by a default or wrapped into range. Optional means absent:
// a field given as null is of the wrong kind.

// The largest float as it is written (3.4028235e+38, which rounds to
// FLT_MAX): numbers beyond it are refused rather than turned into infinity.
inline constexpr double kFloatMax = 3.4028235e38;

// One value, named by `what` in the error (e.g. "\"value\"").
Result<std::int64_t> int_value(const Node& v, std::string_view what, std::int64_t lo, std::int64_t hi);
// Finite, from lo to hi.
Result<double> number_value(const Node& v, std::string_view what, double lo, double hi);
// Finite in single precision, from lo to hi; rounded to the nearest float.
Result<float> float_value(
    const Node& v, std::string_view what, double lo = -kFloatMax, double hi = kFloatMax);
Result<std::string> text_value(const Node& v, std::string_view what);
Result<bool> bool_value(const Node& v, std::string_view what);

// The field if present, else an error saying it is missing and what it takes.
Result<const Node*> required_field(const Node& req, std::string_view key, std::string_view expected);
// Any kind (a value checked later against its target, e.g. set's "value").
Result<const Node*> required_value(const Node& req, std::string_view key);

Result<std::int64_t> required_int64(const Node& req, std::string_view key, std::int64_t lo, std::int64_t hi);
Result<std::optional<std::int64_t>> optional_int64(
    const Node& req, std::string_view key, std::int64_t lo, std::int64_t hi);

// A whole number that T holds, from lo to hi (T's own range by default).
template <std::signed_integral T = int>
Result<T> required_int(const Node& req, std::string_view key, T lo = std::numeric_limits<T>::min(),
    T hi = std::numeric_limits<T>::max())
{
    auto v = required_int64(req, key, lo, hi);
    if (!v)
        return tl::unexpected(v.error());
    return static_cast<T>(*v);
}

template <std::signed_integral T = int>
Result<std::optional<T>> optional_int(const Node& req, std::string_view key,
    T lo = std::numeric_limits<T>::min(), T hi = std::numeric_limits<T>::max())
{
    auto v = optional_int64(req, key, lo, hi);
    if (!v)
        return tl::unexpected(v.error());
    if (!*v)
        return std::optional<T>();
    return std::optional<T>(static_cast<T>(**v));
}

Result<double> required_number(const Node& req, std::string_view key, double lo, double hi);
Result<std::optional<double>> optional_number(const Node& req, std::string_view key, double lo, double hi);
Result<float> required_float(
    const Node& req, std::string_view key, double lo = -kFloatMax, double hi = kFloatMax);
Result<std::optional<float>> optional_float(
    const Node& req, std::string_view key, double lo = -kFloatMax, double hi = kFloatMax);

Result<std::string> required_text(const Node& req, std::string_view key);
Result<std::optional<std::string>> optional_text(const Node& req, std::string_view key);
// A text that is one of the choices.
Result<std::string> required_choice(
    const Node& req, std::string_view key, std::initializer_list<std::string_view> choices);

Result<bool> required_bool(const Node& req, std::string_view key);
Result<std::optional<bool>> optional_bool(const Node& req, std::string_view key);

// A value for a registered field or static whose type reads `type_name`
// ("int", "float", "vector3", "binding", ...): numbers its C++ type cannot
// hold are refused here, before the field's own checks, so nothing wraps or
// overflows on the way in. Other kinds pass on to the field's loader.
Result<void> check_fits(const Node& value, std::string_view type_name, std::string_view what);

} // namespace engine::automation
