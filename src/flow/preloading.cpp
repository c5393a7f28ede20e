/*
 * Chooses between the privacy panel and the loading panel from the stored "privacy" value, so that
 * just one of them is active. Ok makes the same switch by hand and stores the acceptance, which
 * on_start reads at the next launch.
 */
#include "flow/preloading.h"

#include "platform/core/log.h"
#include "platform/services/services.h"
#include "state/prefs.h"

namespace game {

void preloading::reflect(engine::ClassBuilder<preloading>& c)
{
    c.field("privacyPanel", &preloading::privacyPanel)
        .field("loadingPanel", &preloading::loadingPanel)
        .operation("Ok", &preloading::Ok);
}

void preloading::on_start()
{
    const bool accepted = prefs::get_int(world(), "privacy") == 1;
    // Any stored value other than 1 counts as not accepted and brings the notice up.
    privacyPanel->set_active(!accepted);
    loadingPanel->set_active(accepted);
    if (auto* ads = engine::services::adverts(world()))
        ads->request_app_open();
    // The platform fetches the remote values at launch; here the notice only
    // says when they are missing.
    if (auto* rc = engine::services::remote_config(world()); rc && !rc->fetched())
        engine::log::get("flow")->warn("remote configuration not fetched; its switches read false");
}

void preloading::Ok()
{
    privacyPanel->set_active(false);
    loadingPanel->set_active(true);
    prefs::set_int(world(), "privacy", 1);
}

} // namespace game
