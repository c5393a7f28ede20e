/*
 * Logs trigger entries and collisions through the mission logger and changes no game state. Both
 * handlers compare the other object's tag with name_tag: a match logs the tag, anything else logs
 * the object's name, so an unexpected contact can be identified.
 */
#include "gameplay/collisionDetector.h"

#include "gameplay/mission.h"

namespace game {

void collisionDetector::reflect(engine::ClassBuilder<collisionDetector>& c)
{
    c.field("name_tag", &collisionDetector::name_tag);
}

void collisionDetector::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() == name_tag)
        mission::logger()->info("{}: trigger entered by a '{}'", object().path(), name_tag);
    else
        mission::logger()->info("{}: trigger entered by {}", object().path(), contact.other->name());
}

void collisionDetector::on_collision_enter(const engine::Contact& contact)
{
    if (contact.tag() == name_tag)
        mission::logger()->info("{}: hit by a '{}'", object().path(), name_tag);
    else
        mission::logger()->info("{}: hit by {}", object().path(), contact.other->name());
}

} // namespace game
