/*
 * Reads and checks values taken from a request, turning each into a C++ value or an error that
 * says what was expected and what came. The required_ and optional_ readers look a key up, quote
 * it for the message and hand the node to the matching _value function, which does the checking;
 * required_choice compares against its list itself. Failures travel back as Results through every
 * layer, so a caller tests the Result before using its value. check_fits serves values whose type
 * is known only by name, and walks composites recursively. No state is kept between calls.
 */
#include "platform/automation/fields.h"

#include <algorithm>
#include <cmath>

namespace engine::automation {
namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// What a request gave, for an error: a number as written, otherwise its kind.
std::string given(const Node& v)
{
    // A number is echoed, so a range error can read "got 12"; a text or list yields only its kind,
    // not its content.
    if (v.is_number())
        return content::write(v);
    return v.kind_name();
}

std::string quoted(std::string_view key)
{
    return fmt::format("\"{}\"", key);
}

// The tl::unexpected<Error> returned here converts to a Result of whatever type the caller
// returns, so one helper serves them all.
tl::unexpected<Error> wrong(std::string_view what, std::string_view expected, const Node& v)
{
    return fail("{}: expected {}, got {}", what, expected, given(v));
}

std::string whole(std::int64_t lo, std::int64_t hi)
{
    return fmt::format("a whole number from {} to {}", lo, hi);
}

// Both ends are inclusive, matching the comparisons in number_value. The default format writes the
// shortest form that reads back the same, so 0.5 stays "0.5".
std::string number(double lo, double hi)
{
    return fmt::format("a number from {} to {}", lo, hi);
}

// Every number inside a composite value (vector, colour, list, binding).
Result<void> check_numbers(const Node& v, std::string_view what, bool whole_in_32_bits)
{
    // Tested before the float limit, which is far wider: 3000000000 is refused here when 32 bits
    // are required, but would pass the next test.
    if (v.is_int() && whole_in_32_bits && (v.as_int() < kInt32Min || v.as_int() > kInt32Max))
        return wrong(what, fmt::format("whole numbers from {} to {}", kInt32Min, kInt32Max), v);
    // The negated comparison is also true for NaN, so NaN is refused along with numbers that are
    // too large.
    if (v.is_number() && !(std::fabs(v.as_number()) <= kFloatMax))
        return wrong(
            what, fmt::format("numbers within single precision ({} to {})", -kFloatMax, kFloatMax), v);
    // Nested values keep the outer `what`, so the error names the whole field but shows the inner
    // number that failed. The first failure ends the walk.
    for (const Node& item : v.items())
        if (auto r = check_numbers(item, what, whole_in_32_bits); !r)
            return r;
    for (const auto& [key, member] : v.members())
        if (auto r = check_numbers(member, what, whole_in_32_bits); !r)
            return r;
    return {};
}

} // namespace

Result<std::int64_t> int_value(const Node& v, std::string_view what, std::int64_t lo, std::int64_t hi)
{
    // The kind is tested first, so as_int is read only from a whole number. Both lo and hi are
    // accepted.
    if (!v.is_int() || v.as_int() < lo || v.as_int() > hi)
        return wrong(what, whole(lo, hi), v);
    return v.as_int();
}

Result<double> number_value(const Node& v, std::string_view what, double lo, double hi)
{
    // Written as a negation so that NaN, were one to arrive, is refused too.
    if (!v.is_number() || !std::isfinite(v.as_number()) || !(v.as_number() >= lo && v.as_number() <= hi))
        return wrong(what, number(lo, hi), v);
    return v.as_number();
}

Result<float> float_value(const Node& v, std::string_view what, double lo, double hi)
{
    // Narrows the caller's range to what a float holds: 0 to 1e300 becomes 0 to 3.4028235e+38, and
    // an error shows that narrowed range.
    auto n = number_value(v, what, std::fmax(lo, -kFloatMax), std::fmin(hi, kFloatMax));
    if (!n)
        return tl::unexpected(n.error());
    // kFloatMax as a double lies slightly above the largest float, so 3.4028235e38 passes the
    // check above. Clamping brings it down to the largest float, keeping the cast within range.
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(*n, -largest, largest));
}

Result<std::string> text_value(const Node& v, std::string_view what)
{
    if (!v.is_string())
        return wrong(what, "a text", v);
    return v.as_string();
}

Result<bool> bool_value(const Node& v, std::string_view what)
{
    if (!v.is_bool())
        return wrong(what, "true or false", v);
    return v.as_bool();
}

Result<const Node*> required_field(const Node& req, std::string_view key, std::string_view expected)
{
    const Node* n = req.find(key);
    // Only absence is an error here; the kind is left to the caller. On success the pointer is
    // never null.
    if (!n)
        return fail("\"{}\" is missing: expected {}", key, expected);
    return n;
}

Result<const Node*> required_value(const Node& req, std::string_view key)
{
    return required_field(req, key, "a value");
}

Result<std::int64_t> required_int64(const Node& req, std::string_view key, std::int64_t lo, std::int64_t hi)
{
    // The same range text goes into both errors, so a missing "depth" and a wrong one describe the
    // same expectation.
    auto n = required_field(req, key, whole(lo, hi));
    if (!n)
        return tl::unexpected(n.error());
    // The first * unwraps the Result, the second follows the node pointer.
    return int_value(**n, quoted(key), lo, hi);
}

Result<std::optional<std::int64_t>> optional_int64(
    const Node& req, std::string_view key, std::int64_t lo, std::int64_t hi)
{
    const Node* n = req.find(key);
    // Absence succeeds with an empty optional, while a present but bad value is an error. Callers
    // therefore test the Result first, then the optional.
    if (!n)
        return std::optional<std::int64_t>();
    auto v = int_value(*n, quoted(key), lo, hi);
    if (!v)
        return tl::unexpected(v.error());
    return std::optional<std::int64_t>(*v);
}

Result<double> required_number(const Node& req, std::string_view key, double lo, double hi)
{
    auto n = required_field(req, key, number(lo, hi));
    if (!n)
        return tl::unexpected(n.error());
    return number_value(**n, quoted(key), lo, hi);
}

Result<std::optional<double>> optional_number(const Node& req, std::string_view key, double lo, double hi)
{
    const Node* n = req.find(key);
    if (!n)
        return std::optional<double>();
    auto v = number_value(*n, quoted(key), lo, hi);
    if (!v)
        return tl::unexpected(v.error());
    return std::optional<double>(*v);
}

Result<float> required_float(const Node& req, std::string_view key, double lo, double hi)
{
    auto n = required_field(req, key, number(lo, hi));
    if (!n)
        return tl::unexpected(n.error());
    return float_value(**n, quoted(key), lo, hi);
}

Result<std::optional<float>> optional_float(const Node& req, std::string_view key, double lo, double hi)
{
    const Node* n = req.find(key);
    if (!n)
        return std::optional<float>();
    auto v = float_value(*n, quoted(key), lo, hi);
    if (!v)
        return tl::unexpected(v.error());
    return std::optional<float>(*v);
}

Result<std::string> required_text(const Node& req, std::string_view key)
{
    auto n = required_field(req, key, "a text");
    if (!n)
        return tl::unexpected(n.error());
    return text_value(**n, quoted(key));
}

Result<std::optional<std::string>> optional_text(const Node& req, std::string_view key)
{
    const Node* n = req.find(key);
    if (!n)
        return std::optional<std::string>();
    auto v = text_value(*n, quoted(key));
    if (!v)
        return tl::unexpected(v.error());
    return std::optional<std::string>(std::move(*v));
}

Result<std::string> required_choice(
    const Node& req, std::string_view key, std::initializer_list<std::string_view> choices)
{
    std::string expected;
    // The empty string marks the first pass, so choices on and off give "one of on, off". An empty
    // list leaves the text empty and matches nothing.
    for (std::string_view c : choices)
        expected += fmt::format("{}{}", expected.empty() ? "one of " : ", ", c);
    auto n = required_field(req, key, expected);
    if (!n)
        return tl::unexpected(n.error());
    // The match is exact, including letter case.
    if ((*n)->is_string())
        for (std::string_view c : choices)
            if ((*n)->as_string() == c)
                return std::string(c);
    // A text outside the list is quoted in full, since wrong() would show only its kind.
    if ((*n)->is_string())
        return fail("\"{}\": expected {}, got \"{}\"", key, expected, (*n)->as_string());
    return wrong(quoted(key), expected, **n);
}

Result<bool> required_bool(const Node& req, std::string_view key)
{
    auto n = required_field(req, key, "true or false");
    if (!n)
        return tl::unexpected(n.error());
    return bool_value(**n, quoted(key));
}

Result<std::optional<bool>> optional_bool(const Node& req, std::string_view key)
{
    const Node* n = req.find(key);
    if (!n)
        return std::optional<bool>();
    auto v = bool_value(*n, quoted(key));
    if (!v)
        return tl::unexpected(v.error());
    return std::optional<bool>(*v);
}

Result<void> check_fits(const Node& value, std::string_view type_name, std::string_view what)
{
    // Registered fields and statics hold int, float, or composites of float
    // (vectors, colours, rotations) and of int (lists, binding arguments).
    if (type_name == "int") {
        if (auto r = int_value(value, what, kInt32Min, kInt32Max); !r)
            return tl::unexpected(r.error());
        return {};
    }
    // With no bounds given, float_value's defaults apply, the full single-precision range.
    if (type_name == "float") {
        if (auto r = float_value(value, what); !r)
            return tl::unexpected(r.error());
        return {};
    }
    // Only these types hold whole numbers to 32 bits. For the rest, such as "vector3", a
    // 3000000000 inside passes, as it is within single precision.
    const bool whole_in_32_bits
        = type_name == "list of int" || type_name == "binding" || type_name == "list of binding";
    return check_numbers(value, what, whole_in_32_bits);
}

} // namespace engine::automation
