/*
 * Exposes one operation that asks the platform's operating-system service to quit, and does
 * nothing when there is no such service.
 */
#include "menus/ApplicationManager.h"

#include "platform/services/services.h"

namespace game {

void ApplicationManager::reflect(engine::ClassBuilder<ApplicationManager>& c)
{
    c.operation("Quit", &ApplicationManager::Quit);
}

void ApplicationManager::Quit()
{
    if (auto* os = engine::services::operating_system(world()))
        os->request_quit();
}

} // namespace game
