/*
 * Binds the button to ShareText, which starts a routine that shares and then holds off further
 * presses.
 */
#include "services/sharesocial.h"

#include "platform/core/world.h"
#include "services/links.h"

namespace game {

void sharesocial::reflect(engine::ClassBuilder<sharesocial>& c)
{
    c.field("shareButton", &sharesocial::shareButton)
        .field("subject", &sharesocial::subject)
        .field("message", &sharesocial::message)
        .field("link", &sharesocial::link)
        .field("title", &sharesocial::title)
        .operation("ShareText", &sharesocial::ShareText);
}

void sharesocial::on_start()
{
    // The binding finds the operation by name, so both strings must match the registered ones.
    shareButton->onClick.push_back(
        engine::Binding { engine::Ref<engine::Object>(object()), "sharesocial", "ShareText", {} });
}

void sharesocial::ShareText()
{
    if (!isProcessing)
        start_routine(share_routine());
}

engine::Routine sharesocial::share_routine()
{
    isProcessing = true;
    links::share(world(), message + "\nCheers\n\n" + link, { { "subject", subject }, { "title", title } });
    // Focus may be lost only after the share call returns; without this frame, isFocus could still
    // be true and the wait would end at once.
    co_await engine::next_frame();
    co_await engine::wait_until([this] { return isFocus; });
    isProcessing = false;
}

} // namespace game
