// src/menus/ModesSelection.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The mode panel's button looks and the lock of mode 3, which opens once the
// race mode is finished ("race_level" above 15). Image positions: 1 mode 1,
// 2 mode 2, 3 mode 3 (its entry carries the mode-3 Button), 4 always shown
// unselected, 5 mode 4; position 0 is never touched.
class ModesSelection final : public engine::Behaviour {
public:
    static inline engine::Ref<ModesSelection> instance;

    engine::Ref<engine::Object> modelevelsbutton;
    engine::Ref<engine::Object> LockImage;
    engine::List<engine::Ref<engine::Object>> unselectedImages;
    engine::List<engine::Ref<engine::Object>> selectedImages;

    // The stored mode's button shown as chosen.
    void modeBtnImages();
    void back_appmode_button();

    static void reflect(engine::ClassBuilder<ModesSelection>& c);

private:
    void on_enable() override { instance = this; }
    void on_start() override;
};

} // namespace game
