/*
 * Creates the services that the options switch on and drives them from the world's frame loop.
 * begin_frame() passes the real frame time to update(), then turns a recorded quit request into
 * the world's own. The free functions at the end find a service through the world, giving null
 * when it is absent.
 */
#include "platform/services/services.h"

#include <random>

#include "platform/core/log.h"

namespace engine::services {

Services::Services(const ServiceOptions& options)
{
    if (options.adverts)
        m_adverts = std::make_unique<Adverts>(AdSettings {
            options.interstitial_pacing_s, options.advert_min_show_s, options.rewarded_countdown_s });
    if (options.analytics) {
        // A fixed seed makes the session id repeatable. Otherwise two 32-bit draws fill the upper
        // and lower halves: 1 and 2 give 0x100000002. The first is widened before the shift, since
        // shifting a 32-bit value by 32 is undefined.
        const std::uint64_t seed = options.session_seed
            ? *options.session_seed
            : (std::uint64_t { std::random_device {}() } << 32) ^ std::random_device {}();
        m_analytics = std::make_unique<Analytics>(options.analytics_db, make_session_id(seed));
    }
    if (options.remote_config)
        m_remote_config = std::make_unique<RemoteConfig>();
    if (options.operating_system)
        m_os = std::make_unique<OperatingSystem>(options.spawn_links);
    const char* analytics = !m_analytics ? "off" : options.analytics_db.empty() ? "on (memory only)" : "on";
    const char* os = !m_os ? "off" : options.spawn_links ? "on" : "on (links recorded only)";
    log::get("services")
        ->info("adverts {}, analytics {}, remote config {}, operating system {}", m_adverts ? "on" : "off",
            analytics, m_remote_config ? "on" : "off", os);
}

void Services::update(double real_dt)
{
    // The event clock first: a reward delivered below may log an event.
    if (m_analytics)
        m_analytics->update(real_dt);
    if (m_adverts)
        m_adverts->update(real_dt);
    if (m_os)
        m_os->update();
}

void Services::begin_frame(World& world, double real_dt)
{
    update(real_dt);
    // Asked after update(), so a quit requested during it counts in the same frame. The request
    // count does not go back down, so the world is told again on each later frame.
    if (m_os && m_os->quit_requested())
        world.request_quit();
}

void Services::focus_changed(World&, bool focused)
{
    if (m_os)
        m_os->focus_changed(focused);
}

Adverts* adverts(const World& world)
{
    Services* s = world.get<Services>();
    return s ? s->adverts() : nullptr;
}
Analytics* analytics(const World& world)
{
    Services* s = world.get<Services>();
    return s ? s->analytics() : nullptr;
}
RemoteConfig* remote_config(const World& world)
{
    Services* s = world.get<Services>();
    return s ? s->remote_config() : nullptr;
}
OperatingSystem* operating_system(const World& world)
{
    Services* s = world.get<Services>();
    return s ? s->operating_system() : nullptr;
}

void Services::set_reward_receiver(World& world, Behaviour& receiver, std::string operation)
{
    if (!m_adverts)
        return;
    // The callback holds the world by reference, so it must not run after the world is gone. The
    // receiver may go earlier: target.get() is checked at the moment of payment, not here.
    m_adverts->set_rewarded_callback([&world, target = Ref<Behaviour>(receiver), op = std::move(operation)] {
        if (Behaviour* b = target.get())
            world.call(*b, op);
        else
            log::get("services")
                ->warn("a rewarded advert was watched, but its receiver ({}) is gone: "
                       "no reward",
                    op);
    });
}

} // namespace engine::services
