/*
 * Claims the shared instance when enabled; on start, if "privacy" is stored as 1, runs a routine
 * that waits and then requests the advert.
 */
#include "flow/appOpenad.h"

#include "platform/services/services.h"
#include "state/prefs.h"

namespace game {

void appOpenad::reflect(engine::ClassBuilder<appOpenad>& c)
{
    c.field("Sceneaload", &appOpenad::Sceneaload).static_field("instance", &appOpenad::instance);
}

void appOpenad::on_enable()
{
    if (!instance)
        instance = this;
}

void appOpenad::on_start()
{
    if (prefs::get_int(world(), "privacy") == 1)
        start_routine(show_after_wait());
}

engine::Routine appOpenad::show_after_wait()
{
    co_await engine::wait_seconds(2.0);
    // Looked up after the wait, and skipped when there is no advert service.
    if (auto* ads = engine::services::adverts(world()))
        ads->request_app_open();
}

} // namespace game
