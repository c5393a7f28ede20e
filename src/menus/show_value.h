// src/menus/show_value.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/ui/text.h"

namespace game {

enum class Values { Coins, Airstrike };

// A label of the stored coin balance or of the stored "airstrike" counter.
// A negative stored balance shows 0 and is logged.
class show_value final : public engine::Behaviour {
public:
    static inline engine::Ref<show_value> instance; // the label that became active last

    Values em_value = Values::Coins;
    engine::Ref<engine::ui::Text> text_value;
    int totalCurrency = 0;

    void calculate_values();
    // The label refreshed after a change of "coins"; an airstrike label keeps its counter.
    void UpdateCurrency();
    void getcoins(); // +500
    void getcoinss(); // +1000
    void reward_complete();
    void reward_btn_pressed() { }

    static void reflect(engine::ClassBuilder<show_value>& c);

private:
    void on_enable() override;
};

} // namespace game
