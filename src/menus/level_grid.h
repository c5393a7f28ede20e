// src/menus/level_grid.h
#pragma once

#include <string_view>

#include "platform/core/behaviour.h"

namespace game {

// What the five level grids share: the entries of levels 1 to the grid's
// total − 1 show playable up to the grid's unlocked count and locked above
// it, the furthest unlocked one highlighted; a rewarded advert unlocks one
// more; a three-item carousel; the page containers' animator switches.
class LevelGrid : public engine::Behaviour {
public:
    int level_no = 0; // not used
    engine::List<engine::Ref<engine::Object>> glowImage; // by level number
    engine::List<engine::Ref<engine::Object>> unlocked_level; // carries the level button and an Animator
    engine::List<engine::Ref<engine::Object>> locked_level; // child 1 of child 1: the advert-unlock marker
    engine::List<engine::Ref<engine::Object>> levelsPanel; // Animators with panel1/panel2(reset)
    engine::List<engine::Ref<engine::Object>> Levelpanels; // the pages
    engine::List<engine::Ref<engine::Object>> guns; // the carousel's three items
    int temp = 0; // the unlocked count of the last refresh
    int totel_mission = 2;
    engine::Ref<engine::Object> rightBtn;
    engine::Ref<engine::Object> leftBtn;
    int currentlevel = 0; // the unlock key's value before the last advert unlock
    int selected = 0;

    // The refresh of every level entry from `temp`.
    void active_level();
    void Next();
    void Previous();

protected:
    // The grid's unlocked-count key and its total (levels 1 to total − 1).
    virtual std::string_view count_key() const = 0;
    virtual int total() const = 0;
    virtual void register_instance() = 0;

    void on_enable() override;

    // The advert unlock of one more level on `key`; then the grid refreshes.
    void unlock_one(std::string_view key);
    // The boolean `name` of the Animator on entry i of levelsPanel.
    void panel_flag(int i, const char* name, bool value) const;
    // Entry i of Levelpanels shown or hidden.
    void page(int i, bool on) const;

    template <class G> static void reflect_grid(engine::ClassBuilder<G>& c);
};

template <class G> void LevelGrid::reflect_grid(engine::ClassBuilder<G>& c)
{
    using L = engine::List<engine::Ref<engine::Object>>;
    using R = engine::Ref<engine::Object>;
    c.field("glowImage", static_cast<L G::*>(&LevelGrid::glowImage))
        .field("unlocked_level", static_cast<L G::*>(&LevelGrid::unlocked_level))
        .field("locked_level", static_cast<L G::*>(&LevelGrid::locked_level))
        .field("levelsPanel", static_cast<L G::*>(&LevelGrid::levelsPanel))
        .field("Levelpanels", static_cast<L G::*>(&LevelGrid::Levelpanels))
        .field("guns", static_cast<L G::*>(&LevelGrid::guns))
        .field("temp", static_cast<int G::*>(&LevelGrid::temp))
        .field("totel_mission", static_cast<int G::*>(&LevelGrid::totel_mission))
        .field("rightBtn", static_cast<R G::*>(&LevelGrid::rightBtn))
        .field("leftBtn", static_cast<R G::*>(&LevelGrid::leftBtn))
        .field("currentlevel", static_cast<int G::*>(&LevelGrid::currentlevel))
        .field("selected", static_cast<int G::*>(&LevelGrid::selected))
        .operation("active_level", static_cast<void (G::*)()>(&LevelGrid::active_level))
        .operation("Next", static_cast<void (G::*)()>(&LevelGrid::Next))
        .operation("Previous", static_cast<void (G::*)()>(&LevelGrid::Previous))
        .check_content([](const G& g, std::vector<engine::ContentIssue>& out) {
            const std::size_t need = static_cast<std::size_t>(G::totel_level);
            for (const auto& [name, list] : { std::pair { "unlocked_level", &g.unlocked_level },
                     std::pair { "locked_level", &g.locked_level }, std::pair { "glowImage", &g.glowImage } })
                if (list->size() < need)
                    out.push_back({ name,
                        fmt::format("{} entries for {} levels (entry 0 unused); {} needed", list->size(),
                            need - 1, need) });
        });
}

} // namespace game
