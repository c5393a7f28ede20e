// src/platform/services/adverts.h
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::services {

enum class AdKind { interstitial, app_open, banner, rewarded };

// What became of a request when it was made.
enum class AdOutcome {
    shown,
    skipped_pacing, // an interstitial asked for too soon after the last one
    skipped_busy, // another full-screen advert was on show
    hidden, // the banner was taken down
};

// How a full-screen advert that was shown ended.
enum class AdEnd {
    on_show, // not ended yet (or not full-screen)
    closed, // closed after its minimum time (interstitial, app-open)
    watched, // rewarded, watched to the end: the game's reward follows
    skipped, // rewarded, skipped or closed before the countdown ran out
};

std::string_view to_string(AdKind kind);
std::string_view to_string(AdOutcome outcome);
std::string_view to_string(AdEnd end);

struct AdRequest {
    AdKind kind;
    double real_time; // seconds of real time since the service started
    AdOutcome outcome;
    AdEnd end = AdEnd::on_show;
};

// The full-screen advert on show, for the overlay card.
struct AdOnShow {
    AdKind kind;
    double seconds_left; // rewarded: countdown; others: until it may close
    bool can_close;
};

struct AdSettings {
    double interstitial_pacing_s = 30.0; // at most one interstitial per this much real time
    double min_show_s = 3.0; // a full-screen advert may close after this long
    double rewarded_countdown_s = 5.0; // watch this long for the reward
};

// Stand-in advertising: the request rules and the rewarded-advert
// completion, without any network. Time is real time, advanced by update(),
// so pacing and countdowns go on while the game is paused. At most one
// full-screen advert (interstitial, app-open, rewarded) is on show at a time;
// the banner is independent of them. The completion callback runs exactly
// once per rewarded advert watched to the end, always from update().
class Adverts {
public:
    explicit Adverts(AdSettings settings = {});

    // Shown unless another full-screen advert is on show or the last
    // interstitial started less than the pacing interval ago.
    void request_interstitial();
    // Shown unless another full-screen advert is on show; not paced.
    void request_app_open();
    void show_banner();
    void hide_banner();
    bool banner_shown() const { return m_banner; }

    // Starts a rewarded advert with its countdown, unless one is on show.
    void show_rewarded();
    // The same for one request that wants to hear how its advert ended:
    // `on_end` runs once, from update(), with true for an advert watched to
    // the end and false for one skipped or closed early, and the shared
    // rewarded callback is not called for it. False (and `on_end` never
    // runs) when the advert could not be shown.
    bool show_rewarded(std::function<void(bool watched)> on_end);

    // The viewer closes the advert on show. Refused (false) before the
    // minimum time; a rewarded advert closed once its countdown is over
    // counts as watched, earlier as skipped.
    bool close();
    // Ends the rewarded advert on show with a known result, whatever its
    // countdown says (the overlay's buttons, automation). False when no
    // rewarded advert is on show.
    bool finish(bool watched);

    // Advances real time by real_dt seconds (negative counts as 0), then
    // delivers the completions queued since the last call.
    void update(double real_dt);

    // Called once per watched rewarded advert, from update(); empty means
    // nobody listens and the reward is dropped with a log line.
    void set_rewarded_callback(std::function<void()> callback) { m_on_rewarded = std::move(callback); }

    std::optional<AdOnShow> current() const;
    const std::vector<AdRequest>& requests() const { return m_requests; }
    double real_time() const { return m_now; }
    const AdSettings& settings() const { return m_settings; }

private:
    struct OnShow {
        AdKind kind;
        double started;
        std::size_t request; // index into m_requests
        std::function<void(bool)> on_end; // the request's own listener, if any
    };
    struct Ended {
        bool watched;
        std::function<void(bool)> on_end; // empty: the shared callback, when watched
    };

    bool start_full_screen(AdKind kind, std::function<void(bool)> on_end = {});
    void end_full_screen(AdEnd end);
    double shown_for() const;

    AdSettings m_settings;
    double m_now = 0.0;
    std::optional<double> m_last_interstitial;
    std::optional<OnShow> m_on_show;
    bool m_banner = false;
    std::vector<Ended> m_ended; // delivered by the next update()
    std::function<void()> m_on_rewarded;
    std::vector<AdRequest> m_requests;
};

} // namespace engine::services
