#include "gameplay/Timer.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/core/world.h"
#include "state/prefs.h"

namespace game {

void Timer::reflect(engine::ClassBuilder<Timer>& c)
{
    c.field("StartTime", &Timer::StartTime)
        .field("addTime", &Timer::addTime)
        .field("timerText", &Timer::timerText)
        .operation("countdownTimer", &Timer::countdownTimer)
        .static_field("instance", &Timer::instance);
}

void Timer::countdownTimer()
{
    StartTime -= time().delta;
    if (StartTime <= 0.0f) {
        const int mode = prefs::get_int(world(), "mode");
        // FIXME: reaches the level panel controller by its tag until that
        // controller's class exists; no receiver means nothing happens.
        if (mode == 1 || mode == 3 || mode == 4)
            if (engine::Object* gui = world().find_with_tag("ingamegui"))
                gui->send("fail_game");
    }
    // Truncated toward zero: 3.9 shows 3, -0.5 shows 0.
    timerText->set_text(fmt::format("{}", static_cast<int>(std::trunc(StartTime))));
}

} // namespace game
