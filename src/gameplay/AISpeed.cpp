#include "gameplay/AISpeed.h"

#include <cmath>

#include "gameplay/RacingMode.h"
#include "platform/physics/kit.h"

namespace game {
namespace {
std::string positive(const float& v)
{
    return std::isfinite(v) && v > 0.0f ? std::string() : fmt::format("must be > 0 km/h (got {})", v);
}
} // namespace

void AISpeed::reflect(engine::ClassBuilder<AISpeed>& c)
{
    c.field("Speed", &AISpeed::Speed, positive);
}

void AISpeed::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() != "AI" || !contact.other)
        return;
    // The zone's speed is for the opponent of every vehicle; the race scales
    // it for the one being raced.
    const float factor = RacingMode::instance ? RacingMode::instance->opponent_speed_factor() : 1.0f;
    if (auto* driver = contact.other->get_component<engine::physics::AiCarController>())
        driver->set_max_speed(Speed * factor);
}

} // namespace game
