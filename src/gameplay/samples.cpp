/*
 * Two sample behaviours that show timing through the log: a countdown that begins a second after
 * start and may place a copy of a template at its end, and a spinner with a reporting routine.
 * Both run on game time.
 */
#include "gameplay/samples.h"

#include <cmath>

#include "platform/core/log.h"

namespace game {
namespace {
auto logger()
{
    return engine::log::get("sample");
}
} // namespace

void SampleCountdown::reflect(engine::ClassBuilder<SampleCountdown>& c)
{
    c.field("TimeLeft", &SampleCountdown::TimeLeft)
        .field("marker", &SampleCountdown::marker)
        .operation("startCount", &SampleCountdown::startCount)
        .operation("announce", &SampleCountdown::announce);
}

void SampleCountdown::on_start()
{
    logger()->info("{}: countdown of {} s starts in 1 s", object().path(), TimeLeft);
    invoke("startCount", 1.0f);
}

void SampleCountdown::startCount()
{
    m_running = true;
    // The small margin absorbs rounding from repeated subtraction: 9.0005 shows as 9, not 10.
    // Storing the number before announcing keeps on_frame from logging it a second time.
    m_last_shown = static_cast<int>(std::ceil(TimeLeft - 1e-3f));
    announce();
}

void SampleCountdown::announce()
{
    logger()->info("{}: {} s left (game time {:.2f} s)", object().path(),
        static_cast<int>(std::ceil(TimeLeft - 1e-3f)), time().game_time);
}

void SampleCountdown::on_frame()
{
    if (!m_running)
        return;
    // Clamping makes the later comparison with 0.0f exact.
    TimeLeft = std::max(0.0f, TimeLeft - time().delta);
    const int shown = static_cast<int>(std::ceil(TimeLeft - 1e-3f));
    if (shown != m_last_shown) {
        m_last_shown = shown;
        announce();
    }
    if (TimeLeft == 0.0f) {
        // Cleared here so the end is handled once; the marker is optional.
        m_running = false;
        if (marker) {
            auto& copy = world().instantiate(*marker, transform().position() + engine::Vec3(0, 2, 0), {});
            logger()->info("{}: time is up; placed {}", object().path(), copy.path());
        }
    }
}

void SampleSpinner::reflect(engine::ClassBuilder<SampleSpinner>& c)
{
    c.field("degreesPerSecond", &SampleSpinner::degreesPerSecond);
}

void SampleSpinner::on_enable()
{
    start_routine(report());
}

void SampleSpinner::on_frame()
{
    // At 45 degrees per second the heading advances about 90 degrees between two reports.
    transform().rotate({ 0.0f, degreesPerSecond * time().delta, 0.0f });
}

engine::Routine SampleSpinner::report()
{
    for (;;) {
        co_await engine::wait_seconds(2.0);
        logger()->info("{}: heading {:.0f} degrees", object().path(), transform().euler_angles().y);
    }
}

void register_samples(engine::Registry& r)
{
    r.add<SampleCountdown>("SampleCountdown");
    r.add<SampleSpinner>("SampleSpinner");
}

} // namespace game
