#include "gameplay/walkingDie.h"

#include "gameplay/mission.h"
#include "platform/core/world.h"
#include "presentation/interactiveSound.h"

namespace game {
namespace {
constexpr float kFallTime = 2.0f; // game seconds from the hit until the pedestrian is gone
constexpr float kGoneTime = 5.0f; // game seconds until it is back
} // namespace

void walkingDie::reflect(engine::ClassBuilder<walkingDie>& c)
{
    c.field("die_animator", &walkingDie::die_animator)
        .field("is_famele", &walkingDie::is_famele)
        .operation("disable_object", &walkingDie::disable_object)
        .operation("enable_object", &walkingDie::enable_object);
}

void walkingDie::on_start()
{
    if (engine::Object* o = world().find_with_tag("interactiveSound"))
        m_intrcsound = o->get_component<interactiveSound>();
}

// Pedestrians stand in a trigger volume (a solid one would stop the bus like
// a post), so a touch is either kind of contact.
void walkingDie::on_trigger_enter(const engine::Contact& contact)
{
    hit(contact);
}

void walkingDie::on_collision_enter(const engine::Contact& contact)
{
    hit(contact);
}

void walkingDie::hit(const engine::Contact& contact)
{
    if (contact.tag() != "Player")
        return;
    if (die_animator)
        die_animator->set_bool("Die", true);
    if (m_intrcsound) {
        if (is_famele)
            m_intrcsound->play_female();
        else
            m_intrcsound->play_male();
    }
    invoke("disable_object", kFallTime);
    mission::logger()->info("{}: pedestrian hit", object().path());
}

void walkingDie::disable_object()
{
    object().set_active(false);
    invoke("enable_object", kGoneTime);
}

void walkingDie::enable_object()
{
    // Back on its feet: without this it would come back lying down.
    if (die_animator)
        die_animator->set_bool("Die", false);
    object().set_active(true);
}

} // namespace game
