/*
 * Slides a strip of promoted games through a list of stops and opens a link when one of its
 * buttons is pressed. on_enable puts the strip at stop 0 and schedules ActivateBool, which lets
 * on_frame begin. From then on on_frame is a small state machine: repeat chooses the outward or
 * the homeward leg, IsMoving says whether the strip slides, counter is the stop aimed at, and once
 * asks for a pause. pause_at_stop sets IsMoving again after the wait, which starts the next slide.
 */
#include "services/Cross_Promotion.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "services/links.h"

namespace game {
namespace {
auto logger()
{
    return engine::log::get("services");
}
} // namespace

void Cross_Promotion::reflect(engine::ClassBuilder<Cross_Promotion>& c)
{
    c.field("Cp_MM_Button_1_Link", &Cross_Promotion::Cp_MM_Button_1_Link)
        .field("Cp_MM_Button_2_Link", &Cross_Promotion::Cp_MM_Button_2_Link)
        .field("Cp_MM_Button_3_Link", &Cross_Promotion::Cp_MM_Button_3_Link)
        .field("Cp_Gp_Button_1_Link", &Cross_Promotion::Cp_Gp_Button_1_Link)
        .field("Cp_Gp_Button_2_Link", &Cross_Promotion::Cp_Gp_Button_2_Link)
        .field("Cp_Gp_Button_3_Link", &Cross_Promotion::Cp_Gp_Button_3_Link)
        .field("Button_positions", &Cross_Promotion::Button_positions)
        .field("content", &Cross_Promotion::content)
        .field("IsMoving", &Cross_Promotion::IsMoving)
        .field("once", &Cross_Promotion::once)
        .field("repeat", &Cross_Promotion::repeat)
        .field("counter", &Cross_Promotion::counter)
        .field("Increament_speed", &Cross_Promotion::Increament_speed)
        .field("Decreament_speed", &Cross_Promotion::Decreament_speed)
        .operation("Main_Menu_Game_1_Button_Pressed", &Cross_Promotion::Main_Menu_Game_1_Button_Pressed)
        .operation("Main_Menu_Game_2_Button_Pressed", &Cross_Promotion::Main_Menu_Game_2_Button_Pressed)
        .operation("Main_Menu_Game_3_Button_Pressed", &Cross_Promotion::Main_Menu_Game_3_Button_Pressed)
        .operation("GamePlay_Game_1_Button_Pressed", &Cross_Promotion::GamePlay_Game_1_Button_Pressed)
        .operation("GamePlay_Game_2_Button_Pressed", &Cross_Promotion::GamePlay_Game_2_Button_Pressed)
        .operation("GamePlay_Game_3_Button_Pressed", &Cross_Promotion::GamePlay_Game_3_Button_Pressed)
        .operation("ActivateBool", &Cross_Promotion::ActivateBool);
}

float Cross_Promotion::x() const
{
    // A UI element is positioned by its rect's anchoredPosition, any other object by its local
    // position. x, set_x and place must make the same choice, or the arrival tests would compare
    // different coordinates.
    if (const auto* rect = content->get_component<engine::ui::UiRect>())
        return rect->anchoredPosition.x;
    return content->transform().local_position.x;
}

void Cross_Promotion::set_x(float x)
{
    if (auto* rect = content->get_component<engine::ui::UiRect>()) {
        rect->anchoredPosition.x = x;
        return;
    }
    content->transform().local_position.x = x;
}

void Cross_Promotion::place(const engine::Vec3& stop)
{
    if (auto* rect = content->get_component<engine::ui::UiRect>()) {
        // Only x and y apply to a rect. Sliding later changes x alone, so the strip keeps the
        // height of stop 0 whatever the other stops' y.
        rect->anchoredPosition = { stop.x, stop.y };
        return;
    }
    content->transform().local_position = stop;
}

void Cross_Promotion::on_enable()
{
    if (Button_positions.empty()) {
        // Nothing to promote: the strip is not shown.
        content->set_active(false);
        return;
    }
    IsMoving = true;
    // The strip already stands at stop 0, so the first one to aim at is stop 1.
    counter = 1;
    place(Button_positions[0]);
    // The call is made by name, which has to match the operation registered in reflect.
    invoke("ActivateBool", 2.0f);
}

void Cross_Promotion::ActivateBool()
{
    starting_wait = true;
}

void Cross_Promotion::on_frame()
{
    // One stop has nowhere to slide to.
    if (!starting_wait || Button_positions.size() < 2)
        return;
    // Unscaled time keeps the strip sliding while the time scale is 0.
    const float dt = time().unscaled_delta;
    if (!repeat) {
        if (IsMoving) {
            set_x(x() - Increament_speed * dt);
            // The strip moves left, so it has arrived once its x is at or below the stop's; this
            // needs stops in order of falling x. It is not snapped to the stop: at speed 60 and a
            // 0.02 s frame it moves 1.2 units, and may overshoot by up to that much.
            if (Button_positions[static_cast<std::size_t>(counter)].x >= x()) {
                logger()->debug("Arrived");
                IsMoving = false;
                once = true;
                ++counter;
                // With three stops counter runs 1, 2, 3; at 3 there is no stop left, so it goes to
                // 0 and repeat selects the way home.
                if (counter == static_cast<int>(Button_positions.size())) {
                    counter = 0;
                    repeat = true;
                }
            }
        }
        // Clearing once before starting the routine gives one pause per arrival, not one per
        // frame. After the last stop repeat is already true and control falls through, but
        // IsMoving and once are both false, so nothing more happens this frame.
        if (once) {
            once = false;
            start_routine(pause_at_stop());
        }
        if (!repeat)
            return;
    }
    if (IsMoving) {
        set_x(x() + Decreament_speed * dt);
        // Homeward the strip moves right, so the test is reversed and compares with stop 0.
        if (x() >= Button_positions[0].x) {
            logger()->debug("Repeat Arrived");
            repeat = false;
            IsMoving = false;
            once = true;
            // counter was set to 0 at the last stop, so this makes it 1, the first target of the
            // next round.
            ++counter;
        }
    }
    if (once) {
        once = false;
        start_routine(pause_at_stop());
    }
}

engine::Routine Cross_Promotion::pause_at_stop()
{
    co_await engine::wait_real_seconds(2.0);
    // Only movement is switched back on; the leg and the target were already chosen on arrival.
    IsMoving = true;
    once = false;
}

void Cross_Promotion::open(const std::string& link)
{
    links::open(world(), link);
}

void Cross_Promotion::Main_Menu_Game_1_Button_Pressed()
{
    open(Cp_MM_Button_1_Link);
}
void Cross_Promotion::Main_Menu_Game_2_Button_Pressed()
{
    open(Cp_MM_Button_2_Link);
}
void Cross_Promotion::Main_Menu_Game_3_Button_Pressed()
{
    open(Cp_MM_Button_3_Link);
}
void Cross_Promotion::GamePlay_Game_1_Button_Pressed()
{
    open(Cp_Gp_Button_1_Link);
}
void Cross_Promotion::GamePlay_Game_2_Button_Pressed()
{
    open(Cp_Gp_Button_2_Link);
}
void Cross_Promotion::GamePlay_Game_3_Button_Pressed()
{
    open(Cp_Gp_Button_3_Link);
}

} // namespace game
