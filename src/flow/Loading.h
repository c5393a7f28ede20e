// src/flow/Loading.h
#pragma once

#include <memory>

#include "platform/core/behaviour.h"
#include "platform/core/world.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

// The loading screen on each scene's loading panel. Callers set scen_index
// and activate the panel; the first time the panel runs, the time scale goes
// back to 1 and scen_index loads 6.5 game seconds later, whatever waitTime
// says. Scheduled once per object: reactivating the panel adds nothing.
class Loading final : public engine::Behaviour {
public:
    // The first loading screen that became active; replaced only once gone.
    static inline engine::Ref<Loading> instance;

    engine::Ref<engine::ui::Image> fill_bar;
    engine::Ref<engine::ui::Text> prctage_txt;
    int scen_index = 0;
    std::shared_ptr<engine::AsyncLoad> operation;
    float waitTime = 3.0f; // the asynchronous bar fills in 2 x waitTime seconds
    int no = 0;
    bool is_gamePlay = false;

    void sceneloadi();
    // Both ignore their argument: scen_index is loaded.
    void load_scens(int n);
    void load_scen(int n);
    void WaitForSec();

    static void reflect(engine::ClassBuilder<Loading>& c);

private:
    void on_enable() override;
    void on_start() override;
    engine::Routine load_with_bar();
    engine::Routine app_open_after_wait();
};

} // namespace game
