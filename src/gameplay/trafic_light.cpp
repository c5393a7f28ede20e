/*
 * Steps one accumulating clock through a fixed lamp timetable and publishes whether red is showing
 * through a static flag in GameManager1. The lamps are set again every frame from the clock alone,
 * so no phase is stored. The content check asks for all three lamps because show() uses them
 * untested.
 */
#include "gameplay/trafic_light.h"

#include "state/GameManager1.h"

namespace game {

void trafic_light::reflect(engine::ClassBuilder<trafic_light>& c)
{
    c.field("lighting_time", &trafic_light::lighting_time)
        .field("green_light", &trafic_light::green_light)
        .field("yellow_light", &trafic_light::yellow_light)
        .field("red_light", &trafic_light::red_light)
        .check_content([](const trafic_light& l, std::vector<engine::ContentIssue>& out) {
            if (!l.green_light)
                out.push_back({ "green_light", "a traffic light needs its green lamp" });
            if (!l.yellow_light)
                out.push_back({ "yellow_light", "a traffic light needs its yellow lamp" });
            if (!l.red_light)
                out.push_back({ "red_light", "a traffic light needs its red lamp" });
        });
}

void trafic_light::show(bool green, bool yellow, bool red)
{
    green_light->set_active(green);
    yellow_light->set_active(yellow);
    red_light->set_active(red);
}

void trafic_light::on_start()
{
    show(true, false, false);
}

void trafic_light::on_frame()
{
    lighting_time += time().delta;
    const float t = lighting_time;
    // The bounds are inclusive and tested in rising order, so each branch needs only its own end:
    // t = 6 fails the first test and lands in yellow.
    if (t <= 5.0f) {
        show(true, false, false);
        GameManager1::is_light_red = false;
    } else if (t <= 7.0f) {
        show(false, true, false);
        GameManager1::is_light_red = false;
    } else if (t <= 13.0f) {
        show(false, false, true);
        GameManager1::is_light_red = true;
    } else if (t <= 15.0f) {
        show(false, true, false);
        GameManager1::is_light_red = false;
    } else {
        // The clock restarts at 1, not 0, so the repeated green lasts 4 s. The flag is not written
        // here; the next frame's branch writes it.
        lighting_time = 1.0f;
        show(true, false, false);
    }
}

} // namespace game
