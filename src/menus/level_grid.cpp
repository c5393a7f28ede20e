/*
 * Shows each level as open or locked from a stored count, raises that count, and steps through a
 * selection of three entries. Enabling reads the count under count_key() into temp and redraws
 * from it; unlock_one() stores a higher count and then runs on_enable() again so the panel follows
 * at once. Next() and Previous() share the selected index and the two arrow buttons.
 */
#include "menus/level_grid.h"

#include "gameplay/level_panels.h"
#include "menus/menu_common.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "state/prefs.h"

namespace game {
namespace {
auto logger()
{
    return engine::log::get("menus");
}

// The advert-unlock marker of a locked entry: child 1 of its child 1.
engine::Object* marker_of(const engine::Ref<engine::Object>& entry)
{
    // Child 1 is the second child, so each level needs at least two; otherwise the result is null
    // and unlock_one() skips the entry.
    if (!entry || entry->child_count() < 2)
        return nullptr;
    engine::Object& inner = entry->child(1);
    return inner.child_count() < 2 ? nullptr : &inner.child(1);
}
} // namespace

void LevelGrid::on_enable()
{
    register_instance();
    temp = menu::unlocked_count(world(), count_key());
    active_level();
}

void LevelGrid::active_level()
{
    const int c = temp;
    // Entry 0 is skipped and total() is exclusive: with total() 6 and temp 2, levels 1 and 2 are
    // open and 3 to 5 locked.
    for (int j = 1; j < total(); ++j) {
        const bool open = j <= c;
        menu::show_entry(unlocked_level, j, open);
        menu::show_entry(locked_level, j, !open);
        // Only the newest open level is animated. The list is indexed directly here, hence the
        // bounds and null tests.
        if (open && j == c && static_cast<std::size_t>(j) < unlocked_level.size() && unlocked_level[j]) {
            if (auto* anim = unlocked_level[j]->get_component<engine::anim::Animator>()) {
                anim->set_enabled(true);
                anim->set_bool("active", true);
            }
        }
    }
    logger()->debug("{}: {} of {} levels unlocked", class_name(), c, total() - 1);
}

void LevelGrid::unlock_one(std::string_view key)
{
    const int c = menu::unlocked_count(world(), key);
    currentlevel = c;
    // A count of 0 goes to 2, just as a count of 1 does; 4 goes to 5.
    const int next = c == 0 ? 2 : c + 1;
    if (key == "Parking_level")
        level_panels::set_parking_level(world(), next);
    else if (key == "unlock_level" || key == "snowunlock_level")
        level_panels::raise_int(world(), key, next);
    else
        prefs::set_int(world(), key, next);
    logger()->info("{}: {} now {}", class_name(), key, prefs::get_int(world(), key));
    for (std::size_t i = 0; i < locked_level.size(); ++i) {
        engine::Object* marker = marker_of(locked_level[i]);
        if (!marker)
            continue;
        // With c = 3 the marker is shown on entry 5 and hidden from 6 on, while entries up to 4
        // keep theirs unchanged.
        if (static_cast<int>(i) == c + 2)
            marker->set_active(true);
        else if (static_cast<int>(i) > c + 1)
            marker->set_active(false);
    }
    on_enable();
}

// The index moves on after the entry is drawn: starting at 0, the first press shows entry 1 and
// leaves 2, the second shows entry 2, hides the right arrow and stays at 2.
void LevelGrid::Next()
{
    if (selected == 2) {
        menu::show(rightBtn, false);
        menu::show(leftBtn, true);
    } else if (selected == 0) {
        selected = 1;
        menu::show(leftBtn, true);
    } else if (selected == 1) {
        menu::show(leftBtn, true);
    }
    logger()->debug("Selected Pref : {}", selected);
    if (selected <= 2) {
        for (int i = 0; i < 3; ++i)
            menu::show_entry(guns, i, i == selected);
        if (selected != 2)
            ++selected;
    }
}

// The mirror of Next(): from 2, the first press shows entry 1 and leaves 0, the second shows entry
// 0, hides the left arrow and stays at 0.
void LevelGrid::Previous()
{
    if (selected >= 0 && selected <= 2) {
        if (selected == 2)
            selected = 1;
        menu::show(rightBtn, true);
        if (selected == 0)
            menu::show(leftBtn, false);
    }
    logger()->debug("Selected Pref : {}", selected);
    if (selected >= 0) {
        for (int i = 0; i < 3; ++i)
            menu::show_entry(guns, i, i == selected);
        if (selected != 0)
            --selected;
    }
}

void LevelGrid::panel_flag(int i, const char* name, bool value) const
{
    // An index out of range or an empty entry is ignored, as is a panel without an animator, so
    // callers need no checks of their own.
    if (i < 0 || static_cast<std::size_t>(i) >= levelsPanel.size() || !levelsPanel[i])
        return;
    if (auto* anim = levelsPanel[i]->get_component<engine::anim::Animator>())
        anim->set_bool(name, value);
}

void LevelGrid::page(int i, bool on) const
{
    menu::show_entry(Levelpanels, i, on);
}

} // namespace game
