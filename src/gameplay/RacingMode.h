// src/gameplay/RacingMode.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The race controller (mode 2): shows the opponent screen, then creates the
// stored race's track, the player's vehicle, the opponent car and the
// opening cut-scene; 3.8 s later (game time) the cut-scene goes, the
// opponent starts driving and the race controls appear. The race panel
// controller (RaceModeUI) must be registered before this one is created.
class RacingMode final : public engine::Behaviour {
public:
    static inline engine::Ref<RacingMode> instance;

    engine::Ref<engine::Object> OpponentPanel;
    engine::Ref<engine::Object> CutSence; // template, one copy per race
    engine::Ref<engine::Object> callPanel;
    engine::Ref<engine::Object> GameTime;
    engine::Ref<engine::Object> ingame_panel;
    engine::Ref<engine::Object> AICars; // template of the opponent car
    engine::List<engine::Ref<engine::Object>> Players; // by vehicle number; 0 unused
    engine::List<engine::Ref<engine::Object>> PlayerBGMusic; // by vehicle number; entries may be empty
    // By vehicle number, as Players: the share of the track's speeds (its
    // RacingLevelHandling.AISpeed and every AISpeed zone) the opponent drives
    // against that vehicle, through curves too (its driver's cornerGrip goes
    // by the square), so a slow bus and a fast car both race a fair opponent
    // on the same tracks.
    engine::List<float> AISpeedFactor;
    engine::List<engine::Ref<engine::Object>> Levels; // track templates by race level 1..15; 0 unused
    engine::Ref<engine::Object> temp_level;
    int player_no = 0;
    engine::Ref<engine::Object> clone;
    engine::Ref<engine::Object> AIClone;

    void start_game();
    void initial_level();
    void DestroyGameObject();
    void Enable_AI_Controlls();

    // The music of a vehicle number, or nullptr (an empty entry or none).
    engine::Object* music_of(int vehicle) const;
    // The opponent's speed factor for the raced vehicle (1 without an entry).
    float opponent_speed_factor() const;
    // The track played for a stored race level: the level itself within
    // 1..15, the last track past it (all races won), the first below 1.
    int track_of(int race_level) const;

    static void reflect(engine::ClassBuilder<RacingMode>& c);

private:
    void on_awake() override;
    void on_enable() override;
    void on_start() override;
};

} // namespace game
