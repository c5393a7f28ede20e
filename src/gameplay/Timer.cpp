#include "gameplay/Timer.h"

#include <cmath>

#include <fmt/format.h>

#include "gameplay/ingamegui.h"
#include "gameplay/snowingamegui.h"
#include "platform/core/log.h"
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
        // The snow panels fail a snow level when the scene has them; the
        // academy panels fail every other academy level (and a snow level in
        // a scene without snow panels).
        if (mode == 3 && snowingamegui::instance)
            snowingamegui::instance->fail_game();
        else if (mode == 1 || mode == 3 || mode == 4) {
            if (ingamegui::instance)
                ingamegui::instance->fail_game();
            else if (!m_warned) {
                m_warned = true;
                engine::log::get("gameplay")
                    ->error("countdown at zero: no level panel controller to fail the level");
            }
        }
    }
    // Truncated toward zero: 3.9 shows 3, -0.5 shows 0.
    timerText->set_text(fmt::format("{}", static_cast<int>(std::trunc(StartTime))));
}

} // namespace game
