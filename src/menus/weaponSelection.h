// src/menus/weaponSelection.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/render/components.h"
#include "platform/ui/text.h"

namespace game {

class gun;

// The garage: one vehicle at a time (its model, its specification panel and
// its entry with the owned or locked look), stepping through the vehicles,
// buying with coins from the store, unlocking by a rewarded advert, and the
// confirm that stores the vehicle to drive and moves on to the mode panel.
// Vehicles 1 to the higher of the owned range and "gun_no" are owned.
class weaponSelection final : public engine::Behaviour {
public:
    static inline engine::Ref<weaponSelection> instance;

    engine::List<engine::Ref<engine::Object>> guns; // entries by vehicle number (0 unused), each with a gun
    int current_gun = 1;
    int temp = 1;
    engine::Ref<engine::ui::Text> coins_text;
    engine::Ref<engine::Object> nec_panel;
    engine::Ref<engine::Object> level_selection_panel;
    engine::List<engine::Ref<engine::Object>> players; // models by vehicle number
    engine::List<engine::Ref<engine::Object>> specsPanel; // by vehicle number
    engine::Ref<engine::Object> playerParent;
    engine::Ref<engine::Object> envirnmentParent;
    engine::Ref<engine::Object> spawnPoint;
    engine::Ref<engine::render::ParticleSystem> particle;
    engine::Ref<engine::render::ParticleSystem> Spark;
    int totalcharunlock = 0;

    // The stored vehicle shown (vehicle 1 when the stored number is no vehicle).
    void active_gun();
    void next_click();
    void pre_click();
    // Buys the shown vehicle for the price on `label`: the balance is the
    // store's, an owned vehicle is never charged again, and a label that is
    // not a decimal integer stops it before anything is written.
    void buy_gun(engine::Ref<engine::Object> label);
    // A watched rewarded advert: the shown vehicle owned, the balance untouched.
    void rewardcar();
    // Confirms the shown vehicle (an owned one) as the vehicle to drive.
    void Next_btn_pressed();
    void waitforloading();
    void setValues();
    void off_players();
    void Particle_Play();
    void off_playerEnvirnmentParent();
    void on_playerEnvirnmentParent();

    // The number of vehicles: entries 1 to guns.size() − 1.
    int vehicle_count() const { return guns.empty() ? 0 : static_cast<int>(guns.size()) - 1; }

    static void reflect(engine::ClassBuilder<weaponSelection>& c);

private:
    void on_enable() override;

    gun* shown_entry() const;
    void show_vehicle(int n, float particle_delay);
    void refresh_labels();
};

} // namespace game
