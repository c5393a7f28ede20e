// src/state/GameManger.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

class ingamegui;

// Outcome flags and the vehicle the gameplay scenes create, shared for the
// whole launch. gun_no starts at 1 and is not loaded from the store: the
// garage's confirm (or the first-run set-up) sets it. One per gameplay scene,
// it also offers a second way to show a win (win, poin_calculate) through the
// scene's level panel controller.
class GameManger final : public engine::Behaviour {
public:
    static inline bool is_success = false;
    static inline bool is_fail = false;
    static inline engine::Ref<ingamegui> gui_script; // found when a GameManger first runs
    static inline bool gamestatus = false;
    static inline int gun_no = 1;
    static inline bool is_font = false;
    static inline bool is_back = false;

    // Time scale 0, then the success panel through the controller's Calculate_score.
    void win();
    // Calculate_score of gui_script, then gamestatus cleared.
    static void poin_calculate();

    static void reflect(engine::ClassBuilder<GameManger>& c);

private:
    void on_start() override;
};

} // namespace game
