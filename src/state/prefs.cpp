/*
 * Wraps the world's progress store so that scripts need not handle a missing store or a failed
 * write themselves. The store is looked up at each call and never kept.
 */
#include "state/prefs.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/store/progress_store.h"

namespace game::prefs {
namespace {
auto logger()
{
    return engine::log::get("state");
}

// The error says what became of the value (kept for this session, or refused).
void report(std::string_view key, const engine::Result<void>& r)
{
    // The setters return nothing, so this log line is the only sign of a failed write.
    if (!r)
        logger()->error("store: writing '{}' failed: {}", key, r.error().message);
}
} // namespace

int get_int(const engine::World& world, std::string_view key, int fallback)
{
    const auto* s = world.get<engine::store::ProgressStore>();
    // The fallback serves twice: here when there is no store, and inside the store, which receives
    // it with the key.
    return s ? s->get_int(key, fallback) : fallback;
}

float get_float(const engine::World& world, std::string_view key, float fallback)
{
    const auto* s = world.get<engine::store::ProgressStore>();
    return s ? s->get_float(key, fallback) : fallback;
}

bool has_key(const engine::World& world, std::string_view key)
{
    const auto* s = world.get<engine::store::ProgressStore>();
    // False can also mean that there is no store at all.
    return s && s->has_key(key);
}

void set_int(engine::World& world, std::string_view key, int value)
{
    auto* s = world.get<engine::store::ProgressStore>();
    if (!s) {
        logger()->error("store: no progress store; '{}' = {} is dropped", key, value);
        // Leaves before the null store is used below.
        return;
    }
    report(key, s->set_int(key, value));
}

void set_float(engine::World& world, std::string_view key, float value)
{
    auto* s = world.get<engine::store::ProgressStore>();
    if (!s) {
        logger()->error("store: no progress store; '{}' = {} is dropped", key, value);
        return;
    }
    report(key, s->set_float(key, value));
}

std::string get_text(const engine::World& world, std::string_view key)
{
    const auto* s = world.get<engine::store::ProgressStore>();
    // There is no fallback parameter, so a stored empty text and a missing key look alike; has_key
    // tells them apart.
    return s ? s->get_text(key) : std::string();
}

void set_text(engine::World& world, std::string_view key, std::string_view value)
{
    auto* s = world.get<engine::store::ProgressStore>();
    if (!s) {
        // The text itself is left out of the message, unlike the numbers in the other setters.
        logger()->error("store: no progress store; '{}' is dropped", key);
        return;
    }
    report(key, s->set_text(key, value));
}

} // namespace game::prefs
