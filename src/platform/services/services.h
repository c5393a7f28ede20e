// src/platform/services/services.h
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/core/world.h"
#include "platform/services/adverts.h"
#include "platform/services/analytics.h"
#include "platform/services/operating_system.h"
#include "platform/services/remote_config.h"

namespace engine::automation {
class Protocol;
}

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

// The platform services the game may use, kept by the world (a behaviour
// reaches them with `world().get<Services>()`). Each one is absent (a null
// pointer) when its option is off, and the game checks before every call.
// As a System it advances their real-time clocks first in every frame.
class Services final : public System {
public:
    explicit Services(const ServiceOptions& options = {});

    Adverts* adverts() { return m_adverts.get(); }
    Analytics* analytics() { return m_analytics.get(); }
    RemoteConfig* remote_config() { return m_remote_config.get(); }
    OperatingSystem* operating_system() { return m_os.get(); }

    // Once per frame with the real (unscaled) frame time in seconds: advances
    // advert countdowns, delivers rewards, timestamps events, reaps openers.
    void update(double real_dt);
    // System: update() first in the frame; the operating system's quit ends the loop.
    void begin_frame(World& world, double real_dt) override;
    // System: the operating system hears every focus change.
    void focus_changed(World& world, bool focused) override;

    // Who is paid for a rewarded advert watched to the end: the operation
    // runs inside the world's error boundary, on a weak handle, so a receiver
    // destroyed while the advert was on show is skipped with one log line.
    // A later call replaces the receiver.
    void set_reward_receiver(World& world, Behaviour& receiver, std::string operation);

private:
    std::unique_ptr<Adverts> m_adverts;
    std::unique_ptr<Analytics> m_analytics;
    std::unique_ptr<RemoteConfig> m_remote_config;
    std::unique_ptr<OperatingSystem> m_os;
};

// The world's service, or nullptr when it has no services or that one is
// switched off: the one look-up game code and the engine's bridges use.
Adverts* adverts(const World& world);
Analytics* analytics(const World& world);
RemoteConfig* remote_config(const World& world);
OperatingSystem* operating_system(const World& world);

// The automation ops of the services: events, ads, ad_finish, ad_show,
// remote_config, os (docs/automation.md).
void add_automation_ops(automation::Protocol& protocol, World& world);

} // namespace engine::services
