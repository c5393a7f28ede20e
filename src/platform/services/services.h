// src/platform/services/services.h
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/services/adverts.h"
#include "platform/services/analytics.h"
#include "platform/services/operating_system.h"
#include "platform/services/remote_config.h"

namespace engine::services {

struct ServiceOptions {
    bool adverts = true;
    bool analytics = true;
    bool remote_config = true;
    bool operating_system = true;
    double interstitial_pacing_s = 30.0; // real seconds between interstitials
    double advert_min_show_s = 3.0; // real seconds before a full-screen advert may close
    double rewarded_countdown_s = 5.0; // real seconds to watch for the reward
    bool spawn_links = true; // false: links are checked and recorded, never opened
    std::filesystem::path analytics_db; // the progress database; empty keeps events in memory
    std::optional<std::uint64_t> session_seed; // empty: a fresh random session id per launch
};

// The platform services the game may use. Each one is absent (a null
// pointer) when its option is off, and the game checks before every call.
class Services {
public:
    explicit Services(const ServiceOptions& options = {});

    Adverts* adverts() { return m_adverts.get(); }
    Analytics* analytics() { return m_analytics.get(); }
    RemoteConfig* remote_config() { return m_remote_config.get(); }
    OperatingSystem* operating_system() { return m_os.get(); }

    // Once per frame with the real (unscaled) frame time in seconds: advances
    // advert countdowns, delivers rewards, timestamps events, reaps openers.
    void update(double real_dt);

private:
    std::unique_ptr<Adverts> m_adverts;
    std::unique_ptr<Analytics> m_analytics;
    std::unique_ptr<RemoteConfig> m_remote_config;
    std::unique_ptr<OperatingSystem> m_os;
};

// The services of the running game (set by the app; nullptr when none).
// Game scripts test each service for presence before every call.
Services* active_services();
void set_active_services(Services* services);

} // namespace engine::services
