/*
 * Requests an interstitial at start, and does nothing when the world has no advert service.
 */
#include "services/adssapause.h"

#include "platform/core/world.h"
#include "platform/services/services.h"

namespace game {

void adssapause::on_start()
{
    if (auto* ads = engine::services::adverts(world()))
        ads->request_interstitial();
}

} // namespace game
