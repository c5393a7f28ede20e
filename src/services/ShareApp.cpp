/*
 * Hands both texts to the links helpers, `body` as the shared text and `subject` as a named field
 * beside it.
 */
#include "services/ShareApp.h"

#include "platform/core/world.h"
#include "services/links.h"

namespace game {

void ShareApp::reflect(engine::ClassBuilder<ShareApp>& c)
{
    c.field("subject", &ShareApp::subject)
        .field("body", &ShareApp::body)
        .operation("shareText", &ShareApp::shareText);
}

void ShareApp::shareText()
{
    links::click(world());
    links::share(world(), body, { { "subject", subject } });
}

} // namespace game
