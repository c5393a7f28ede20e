/*
 * Ties each service class to the name by which scenes and bindings find it.
 */
#include "services/register.h"

#include "services/Cross_Promotion.h"
#include "services/IdSetter.h"
#include "services/RewardManager.h"
#include "services/ShareApp.h"
#include "services/ads_icon_handler.h"
#include "services/adssapause.h"
#include "services/events_manager.h"
#include "services/riveve_ads.h"
#include "services/sharesocial.h"

namespace game {

void register_services(engine::Registry& r)
{
    r.add<events_manager>("events_manager");
    r.add<RewardManager>("RewardManager");
    r.add<IdSetter>("IdSetter");
    r.add<riveve_ads>("riveve_ads");
    r.add<adssapause>("adssapause");
    r.add<ads_icon_handler>("ads_icon_handler");
    r.add<Cross_Promotion>("Cross_Promotion");
    // This string must match the component name in the binding that sharesocial builds for its
    // button; otherwise the press would not find ShareText.
    r.add<sharesocial>("sharesocial");
    r.add<ShareApp>("ShareApp");
}

} // namespace game
