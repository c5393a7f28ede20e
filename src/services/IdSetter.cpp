/*
 * Copies this button's reward id into the current RewardManager, where ShowRewarded reads it, so
 * GetId has to run first; without a manager it logs a warning and changes nothing.
 */
#include "services/IdSetter.h"

#include "platform/core/log.h"
#include "services/RewardManager.h"

namespace game {

void IdSetter::reflect(engine::ClassBuilder<IdSetter>& c)
{
    c.field("ID", &IdSetter::ID).operation("GetId", &IdSetter::GetId);
}

void IdSetter::GetId()
{
    RewardManager* manager = RewardManager::Instance.get();
    if (!manager) {
        engine::log::get("services")
            ->warn("{}: no reward dispatcher in this scene; reward {} not set", object().path(), ID);
        return;
    }
    manager->_ID = ID;
}

} // namespace game
