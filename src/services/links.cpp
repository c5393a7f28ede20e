/*
 * Carries links, shared texts and the click out of the game. Each function looks up what it needs
 * in the world at the call and carries on when it is missing.
 */
#include "services/links.h"

#include "platform/core/log.h"
#include "platform/services/services.h"
#include "platform/ui/notice.h"

namespace game::links {
namespace {
auto logger()
{
    return engine::log::get("services");
}
} // namespace

bool open(engine::World& world, std::string_view url)
{
    auto* os = engine::services::operating_system(world);
    if (os && os->open_link(url))
        return true;
    // Logs the missing service only; a refused link skips this and meets the same notice and false
    // result.
    if (!os)
        logger()->warn("no operating-system service: link not opened: {}", url);
    if (auto* notice = world.get<engine::ui::Notice>())
        notice->show("That page could not be opened. Your game is fine.", 3.0);
    return false;
}

void share(engine::World& world, std::string text, std::map<std::string, std::string> fields)
{
    if (auto* os = engine::services::operating_system(world))
        os->share(std::move(text), std::move(fields));
    else
        logger()->warn("no operating-system service: nothing shared");
}

void click(const engine::World& world)
{
    // A scene without a tagged camera gets no click, and nothing is logged.
    if (engine::Object* camera = world.find_with_tag("MainCamera"))
        camera->send("Click");
}

} // namespace game::links
