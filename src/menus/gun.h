// src/menus/gun.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// One vehicle entry of the garage: the owned look or the locked look.
class gun final : public engine::Behaviour {
public:
    static inline engine::Ref<gun> instance; // the entry that became active last

    int gun_no = 0; // the entry's vehicle number
    engine::Ref<engine::Object> unlock_panel; // the owned look
    engine::Ref<engine::Object> locked_panel; // the locked look
    engine::Ref<engine::Object> rewarddbtn;
    int temp = 0; // the owned range the last check read

    // Shows the look the store gives the vehicle now (owned up to the higher
    // of the owned range and "gun_no"); the garage runs it every time the
    // entry is shown, so a look is never stale.
    void active_panel();
    bool owned() const;

    static void reflect(engine::ClassBuilder<gun>& c);

private:
    void on_enable() override { instance = this; }
    void on_start() override;
};

} // namespace game
