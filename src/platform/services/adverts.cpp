/*
 * Decides which adverts may be shown and reports how the full-screen ones ended, all on a clock
 * that only update moves. Each request is appended to m_requests with its outcome, and a shown
 * full-screen advert occupies m_on_show until close or finish ends it. Ending queues a completion
 * in m_ended instead of calling the game at once; the next update delivers it.
 */
#include "platform/services/adverts.h"

#include <algorithm>
#include <utility>

#include "platform/core/log.h"

namespace engine::services {
namespace {

// Summed frame times drift: 300 frames of 1/60 s must count as 5 s.
constexpr double time_tolerance = 1e-6;

bool reached(double elapsed, double limit)
{
    return elapsed + time_tolerance >= limit;
}

} // namespace

std::string_view to_string(AdKind kind)
{
    // There is no default label, so compilers can warn when a new enumerator lacks a case; the
    // return below covers values outside the enum.
    switch (kind) {
    case AdKind::interstitial:
        return "interstitial";
    case AdKind::app_open:
        return "app_open";
    case AdKind::banner:
        return "banner";
    case AdKind::rewarded:
        return "rewarded";
    }
    return "unknown";
}

std::string_view to_string(AdOutcome outcome)
{
    switch (outcome) {
    case AdOutcome::shown:
        return "shown";
    case AdOutcome::skipped_pacing:
        return "skipped: pacing";
    case AdOutcome::skipped_busy:
        return "skipped: another advert on show";
    case AdOutcome::hidden:
        return "hidden";
    }
    return "unknown";
}

std::string_view to_string(AdEnd end)
{
    switch (end) {
    case AdEnd::on_show:
        return "on show";
    case AdEnd::closed:
        return "closed";
    case AdEnd::watched:
        return "watched";
    case AdEnd::skipped:
        return "skipped";
    }
    return "unknown";
}

Adverts::Adverts(AdSettings settings)
    : m_settings(settings)
{
}

void Adverts::request_interstitial()
{
    if (m_on_show) {
        m_requests.push_back({ AdKind::interstitial, m_now, AdOutcome::skipped_busy });
        return;
    }
    // Pacing runs from start to start, and refused requests do not restart it. With 30 s and an
    // interstitial begun at 10, a request at 35 is skipped and one at 40 is shown.
    if (m_last_interstitial && !reached(m_now - *m_last_interstitial, m_settings.interstitial_pacing_s)) {
        m_requests.push_back({ AdKind::interstitial, m_now, AdOutcome::skipped_pacing });
        return;
    }
    // Set only after the busy check above, so start_full_screen cannot refuse and the interval
    // always belongs to an advert that was shown.
    m_last_interstitial = m_now;
    start_full_screen(AdKind::interstitial);
}

void Adverts::request_app_open()
{
    start_full_screen(AdKind::app_open);
}

void Adverts::show_banner()
{
    m_banner = true;
    m_requests.push_back({ AdKind::banner, m_now, AdOutcome::shown });
}

void Adverts::hide_banner()
{
    m_banner = false;
    m_requests.push_back({ AdKind::banner, m_now, AdOutcome::hidden });
}

void Adverts::show_rewarded()
{
    start_full_screen(AdKind::rewarded);
}

bool Adverts::show_rewarded(std::function<void(bool watched)> on_end)
{
    return start_full_screen(AdKind::rewarded, std::move(on_end));
}

bool Adverts::start_full_screen(AdKind kind, std::function<void(bool)> on_end)
{
    // A refusal drops on_end without running it; the false result is the caller's only notice.
    if (m_on_show) {
        m_requests.push_back({ kind, m_now, AdOutcome::skipped_busy });
        return false;
    }
    m_requests.push_back({ kind, m_now, AdOutcome::shown });
    // Keeps an index and not a pointer, since m_requests may reallocate as it grows; entries are
    // only appended, so the index stays right.
    m_on_show = OnShow { kind, m_now, m_requests.size() - 1, std::move(on_end) };
    return true;
}

double Adverts::shown_for() const
{
    return m_on_show ? m_now - m_on_show->started : 0.0;
}

bool Adverts::close()
{
    if (!m_on_show || !reached(shown_for(), m_settings.min_show_s))
        return false;
    if (m_on_show->kind != AdKind::rewarded) {
        end_full_screen(AdEnd::closed);
        return true;
    }
    // With the default settings a rewarded advert refuses to close at 2 s, counts as skipped at 4
    // s and as watched from 5 s.
    end_full_screen(reached(shown_for(), m_settings.rewarded_countdown_s) ? AdEnd::watched : AdEnd::skipped);
    return true;
}

bool Adverts::finish(bool watched)
{
    if (!m_on_show || m_on_show->kind != AdKind::rewarded)
        return false;
    end_full_screen(watched ? AdEnd::watched : AdEnd::skipped);
    return true;
}

// Needs an advert on show; both callers check that first.
void Adverts::end_full_screen(AdEnd end)
{
    m_requests[m_on_show->request].end = end;
    // Moved out before the reset below destroys the advert and its listener with it.
    auto on_end = std::move(m_on_show->on_end);
    m_on_show.reset();
    // Without a listener only a watched end is queued, so interstitials, app-open adverts and
    // unheard skips leave nothing for update to deliver.
    if (on_end || end == AdEnd::watched)
        m_ended.push_back({ end == AdEnd::watched, std::move(on_end) });
}

void Adverts::update(double real_dt)
{
    m_now += std::max(0.0, real_dt);
    // A callback may start another advert (or replace the shared one): take
    // the list and a copy first so that runs on a settled state.
    const auto ended = std::exchange(m_ended, {});
    const auto shared = m_on_rewarded;
    // An advert that a callback ends lands in the emptied m_ended and waits for the next update,
    // so this loop cannot grow while it runs.
    for (const Ended& e : ended) {
        if (e.on_end)
            e.on_end(e.watched);
        else if (shared)
            shared();
        else
            log::get("services")
                ->warn(
                    "adverts: a rewarded advert was watched but no reward callback is set; reward dropped");
    }
}

std::optional<AdOnShow> Adverts::current() const
{
    if (!m_on_show)
        return std::nullopt;
    const double shown = shown_for();
    // A rewarded advert counts down to its reward, not to when it may close: at 4 s with the
    // defaults it has 1 s left and can already be closed.
    const double limit
        = m_on_show->kind == AdKind::rewarded ? m_settings.rewarded_countdown_s : m_settings.min_show_s;
    return AdOnShow { m_on_show->kind, std::max(0.0, limit - shown), reached(shown, m_settings.min_show_s) };
}

} // namespace engine::services
