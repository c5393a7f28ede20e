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
    privacyPanel->set_active(!accepted);
    loadingPanel->set_active(accepted);
    auto* s = world().get<engine::services::Services>();
    if (s && s->adverts())
        s->adverts()->request_app_open();
    // The platform fetches the remote values at launch; here the notice only
    // says when they are missing.
    if (s && s->remote_config() && !s->remote_config()->fetched())
        engine::log::get("flow")->warn("remote configuration not fetched; its switches read false");
}

void preloading::Ok()
{
    privacyPanel->set_active(false);
    loadingPanel->set_active(true);
    prefs::set_int(world(), "privacy", 1);
}

} // namespace game
