/*
 * Turns an unlocked-level count into a page number and swaps the page objects to match. Each
 * change of page hides the pages, settles count and then calls open, which indexes Panels with it,
 * so count has to lie within 1 to n − 1 by then.
 */
#include "menus/level_next_controller.h"

#include "menus/menu_common.h"
#include "platform/anim/animator.h"

namespace game {

void level_next_controller::reflect(engine::ClassBuilder<level_next_controller>& c)
{
    // level_in_panel is the divisor in active_panel, so its check refuses zero and negative
    // values.
    c.field("Panels", &level_next_controller::Panels)
        .field("level_in_panel", &level_next_controller::level_in_panel,
            [](const int& v) { return v > 0 ? std::string() : "levels per page must be above 0"; })
        .field("count", &level_next_controller::count)
        .field("temp", &level_next_controller::temp)
        .field("value", &level_next_controller::value)
        .field("unlockKey", &level_next_controller::unlockKey)
        .operation("active_panel", &level_next_controller::active_panel)
        .operation("next_btn", &level_next_controller::next_btn)
        .operation("pre_btn", &level_next_controller::pre_btn)
        .check_content([](const level_next_controller& l, std::vector<engine::ContentIssue>& out) {
            if (l.Panels.size() < 2)
                out.push_back({ "Panels", "needs entry 0 (unused) and at least one page" });
        });
}

void level_next_controller::open(bool forward)
{
    if (auto* anim = Panels[count] ? Panels[count]->get_component<engine::anim::Animator>() : nullptr) {
        // Both flags are written each time, so the direction of an earlier step does not linger.
        anim->set_bool("prev", !forward);
        anim->set_bool("next", forward);
    }
    menu::show(Panels[count], true);
}

void level_next_controller::active_panel()
{
    const int n = static_cast<int>(Panels.size());
    count = 1;
    temp = menu::unlocked_count(world(), unlockKey);
    value = static_cast<float>(temp) / static_cast<float>(level_in_panel);
    menu::hide_all(Panels);
    // Each range excludes i and includes i + 1, so a full page does not spill over: at 10 levels
    // per page, 10 unlocked gives 1.0 and page 1, 11 gives 1.1 and page 2. A count of 0 matches no
    // range and leaves page 1.
    for (int i = 0; i <= n; ++i)
        if (value > static_cast<float>(i) && value <= static_cast<float>(i + 1))
            count += i;
    // Pages are 1 to n − 1: a count past the last page shows the last one.
    if (count > n - 1)
        count = n - 1;
    open(true);
}

void level_next_controller::next_btn()
{
    const int n = static_cast<int>(Panels.size());
    menu::hide_all(Panels);
    ++count;
    if (count >= n)
        count = 1;
    open(true);
    menu::click(world());
}

void level_next_controller::pre_btn()
{
    const int n = static_cast<int>(Panels.size());
    menu::hide_all(Panels);
    --count;
    // With n = 4 the pages are 1 to 3, so stepping back from page 1 reaches 0 and wraps to 3.
    if (count <= 0)
        count = n - 1;
    open(false);
    menu::click(world());
}

} // namespace game
