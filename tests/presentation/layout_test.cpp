// Every panel of every scene at phone and desktop sizes: nothing leaves the
// screen, no label outgrows its rect, no widgets overlap that should not.
#include <set>

#include <gtest/gtest.h>

#include "../support/game_world.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_check.h"

namespace {

using engine::Object;

class LayoutWalk : public game_test::GameWorld {
protected:
    // Objects that start hidden under the scene's canvases: the panels a
    // controller shows.
    std::vector<Object*> panels()
    {
        std::vector<Object*> out;
        const std::function<void(Object&, bool)> walk = [&](Object& o, bool in_canvas) {
            in_canvas = in_canvas || o.get_component<engine::ui::Canvas>() != nullptr;
            if (in_canvas && !o.active_self())
                out.push_back(&o);
            for (const auto& c : o.children())
                walk(*c, in_canvas);
        };
        for (const auto& root : world.active_scene().roots)
            walk(*root, false);
        return out;
    }

    void check(const std::string& where, std::vector<std::string>& faults)
    {
        const engine::render::Font* font = world.get<engine::render::RenderSystem>()->font();
        ASSERT_NE(font, nullptr);
        const auto measure = [font](std::string_view text, float px) { return font->measure(text, px); };
        for (const glm::vec2 size :
            { glm::vec2(390, 844), glm::vec2(844, 390), glm::vec2(1280, 720), glm::vec2(2560, 1440) })
            for (const auto& p : engine::ui::check_layout(world, size, measure))
                faults.push_back(fmt::format("{} at {}x{}: {} {}", where, size.x, size.y, p.widget, p.what));
    }
};

TEST_F(LayoutWalk, EveryPanelOfEverySceneFitsAtEverySize)
{
    std::set<std::string> files;
    std::vector<std::string> faults;
    for (const auto& entry : world.build_table()) {
        if (!files.insert(entry.file).second)
            continue; // the same layout under another name
        load(entry.name);
        frames(3); // the controllers show and hide their panels
        check(fmt::format("{}, as it starts,", entry.name), faults);
        for (Object* panel : panels()) {
            // Shown with every hidden parent it needs, then put back.
            std::vector<Object*> shown;
            for (Object* o = panel; o; o = o->parent())
                if (!o->active_self())
                    shown.push_back(o);
            for (auto it = shown.rbegin(); it != shown.rend(); ++it)
                (*it)->set_active(true);
            check(fmt::format("{}, panel {},", entry.name, panel->path()), faults);
            for (Object* o : shown)
                o->set_active(false);
        }
    }
    for (const auto& f : faults)
        ADD_FAILURE() << f;
}

} // namespace
