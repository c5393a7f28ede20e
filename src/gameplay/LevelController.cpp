/*
 * Greys out one of two buttons according to the level number: backward at level 0 or 1, forward at
 * level 2, and neither at other levels.
 */
#include "gameplay/LevelController.h"

#include "gameplay/GameStarter.h"
#include "platform/ui/button.h"

namespace game {
namespace {
void grey_out(const engine::Ref<engine::Object>& button)
{
    auto* b = button->get_component<engine::ui::Button>();
    if (!b)
        engine::script_error("{} has no Button", button->path());
    b->interactable = false;
}
} // namespace

void LevelController::reflect(engine::ClassBuilder<LevelController>& c)
{
    c.field("forwardbutton", &LevelController::forwardbutton)
        .field("backwardbutton", &LevelController::backwardbutton);
}

void LevelController::on_start()
{
    // Needs GameStarter to have set its instance and level_no already, which it does in on_enable
    // and on_awake.
    m_levlno = GameStarter::instance->level_no;
    if (m_levlno == 0 || m_levlno == 1)
        grey_out(backwardbutton);
    else if (m_levlno == 2)
        grey_out(forwardbutton);
}

} // namespace game
