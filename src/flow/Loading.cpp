/*
 * Loads the scene numbered scen_index in one of two ways. Left to itself, on_start puts the time
 * scale back to 1 and invokes sceneloadi after a fixed delay. The operations load_scens and
 * load_scen load asynchronously instead, the second through a routine that fills the bar and holds
 * the new scene back until the bar is full. Both store their handle in operation, so a later call
 * replaces the earlier one's.
 */
#include "flow/Loading.h"

#include <cmath>

#include <fmt/format.h>

#include "flow/appOpenad.h"
#include "platform/services/services.h"

namespace game {

void Loading::reflect(engine::ClassBuilder<Loading>& c)
{
    c.field("fill_bar", &Loading::fill_bar)
        .field("prctage_txt", &Loading::prctage_txt)
        .field("scen_index", &Loading::scen_index)
        .field("waitTime", &Loading::waitTime)
        .field("no", &Loading::no)
        .field("is_gamePlay", &Loading::is_gamePlay)
        .operation("sceneloadi", &Loading::sceneloadi)
        .operation("load_scens", &Loading::load_scens)
        .operation("load_scen", &Loading::load_scen)
        .operation("WaitForSec", &Loading::WaitForSec)
        .static_field("instance", &Loading::instance);
}

void Loading::on_enable()
{
    if (!instance)
        instance = this;
}

void Loading::on_start()
{
    // A win, fail or pause panel may have left the game paused.
    world().set_time_scale(1.0f);
    // The string has to match the operation name given in reflect, so a rename must change both.
    invoke("sceneloadi", 6.5f);
}

void Loading::sceneloadi()
{
    world().load_scene(scen_index);
}

void Loading::load_scens(int)
{
    operation = world().load_scene_async(scen_index);
    if (operation)
        operation->allow_activation = true;
}

void Loading::load_scen(int)
{
    start_routine(load_with_bar());
}

void Loading::WaitForSec()
{
    start_routine(app_open_after_wait());
}

engine::Routine Loading::load_with_bar()
{
    // An empty gate is a script error: this scene holds no appOpenad.
    if (!appOpenad::instance->Sceneaload)
        co_return;
    operation = world().load_scene_async(scen_index);
    if (!operation)
        co_return;
    // Without this the scene could switch as soon as it is loaded, before the bar is full.
    operation->allow_activation = false;
    while (!operation->done && !operation->failed) {
        auto& bar = *fill_bar;
        if (bar.fill_amount() != 1.0f) {
            // With waitTime at 3 the fill grows by 0.5 / 3, about 0.167 a second, so an empty bar
            // takes some 6 seconds.
            bar.set_fill_amount(bar.fill_amount() + 0.5f / waitTime * time().delta);
            prctage_txt->set_text(
                fmt::format("{} %", static_cast<int>(std::trunc(bar.fill_amount() * 100.0f))));
        }
        if (bar.fill_amount() == 1.0f)
            operation->allow_activation = true;
        co_await engine::next_frame();
    }
}

engine::Routine Loading::app_open_after_wait()
{
    co_await engine::wait_seconds(2.0);
    if (auto* ads = engine::services::adverts(world()))
        ads->request_app_open();
}

} // namespace game
