// src/services/Cross_Promotion.h
#pragma once

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/routine.h"

namespace game {

// The promotion strip: `content` slides left from stop to stop of
// `Button_positions` (element 0 the home stop), pausing 2 s at each, then
// back home at the higher speed, and round again. Its first move comes 2
// game seconds after it becomes active; the sliding and the pauses run on
// real time, so the strip moves on while the game is paused. The stops are
// positions in the strip's parent (a UI strip's anchored position). With no
// stops it hides; with one it stays put. Its buttons open their links
// through the operating-system service.
class Cross_Promotion final : public engine::Behaviour {
public:
    std::string Cp_MM_Button_1_Link;
    std::string Cp_MM_Button_2_Link;
    std::string Cp_MM_Button_3_Link;
    std::string Cp_Gp_Button_1_Link;
    std::string Cp_Gp_Button_2_Link;
    std::string Cp_Gp_Button_3_Link;
    engine::List<engine::Vec3> Button_positions;
    engine::Ref<engine::Object> content;
    bool IsMoving = true;
    bool once = false;
    bool repeat = false;
    int counter = 0;
    float Increament_speed = 60.0f;
    float Decreament_speed = 120.0f;

    void Main_Menu_Game_1_Button_Pressed();
    void Main_Menu_Game_2_Button_Pressed();
    void Main_Menu_Game_3_Button_Pressed();
    void GamePlay_Game_1_Button_Pressed();
    void GamePlay_Game_2_Button_Pressed();
    void GamePlay_Game_3_Button_Pressed();
    void ActivateBool();

    static void reflect(engine::ClassBuilder<Cross_Promotion>& c);

private:
    void on_enable() override;
    void on_frame() override;
    engine::Routine pause_at_stop();
    void open(const std::string& link);
    float x() const;
    void set_x(float x);
    void place(const engine::Vec3& stop);

    bool starting_wait = false;
};

} // namespace game
