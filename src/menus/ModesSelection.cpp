/*
 * Sets the looks of the mode buttons from stored preferences: start-up hides the chosen looks and
 * may open mode 3, and modeBtnImages() later matches the looks to the stored "mode". The two image
 * lists are paired by position, so a button's images must have the same index in both.
 */
#include "menus/ModesSelection.h"

#include "menus/menu_common.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "state/prefs.h"

namespace game {
namespace {
// The value has to be passed: a stored "race_level" of 15 keeps mode 3 locked, 16 opens it.
constexpr int kLastRace = 15;

// The looks at a position: chosen shows the selected image and hides the other.
void look(const ModesSelection& m, int pos, bool chosen)
{
    menu::show_entry(m.selectedImages, pos, chosen);
    menu::show_entry(m.unselectedImages, pos, !chosen);
}
} // namespace

void ModesSelection::reflect(engine::ClassBuilder<ModesSelection>& c)
{
    c.field("modelevelsbutton", &ModesSelection::modelevelsbutton)
        .field("LockImage", &ModesSelection::LockImage)
        .field("unselectedImages", &ModesSelection::unselectedImages)
        .field("selectedImages", &ModesSelection::selectedImages)
        .operation("modeBtnImages", &ModesSelection::modeBtnImages)
        .operation("back_appmode_button", &ModesSelection::back_appmode_button)
        .static_field("instance", &ModesSelection::instance)
        .check_content([](const ModesSelection& m, std::vector<engine::ContentIssue>& out) {
            // The highest position used is 5, hence six entries.
            if (m.unselectedImages.size() < 6 || m.selectedImages.size() < 6)
                out.push_back({ "unselectedImages", "both image lists need 6 entries (positions 0 to 5)" });
        });
}

// The lock is only lifted here, never set, so the closed state has to come from the scene's
// content.
void ModesSelection::on_start()
{
    menu::hide_all(selectedImages);
    if (prefs::get_int(world(), "race_level") > kLastRace) {
        if (unselectedImages.size() > 3 && unselectedImages[3])
            if (auto* b = unselectedImages[3]->get_component<engine::ui::Button>())
                b->interactable = true;
        menu::show(LockImage, false);
    }
}

// With mode 2 stored, position 2 gets the chosen look and 1, 3 and 4 the normal one. A value
// outside 1 to 4 leaves the looks as they were.
void ModesSelection::modeBtnImages()
{
    const int mode = prefs::get_int(world(), "mode");
    if (mode < 1 || mode > 4)
        return;
    if (mode == 1)
        engine::log::get("menus")->info("mode 1 chosen");
    // Mode 4 has no chosen look at positions 1 to 4; position 4 always shows normal.
    for (int pos = 1; pos <= 4; ++pos)
        look(*this, pos, mode != 4 && pos == mode);
    if (mode == 4)
        menu::show_entry(selectedImages, 5, true);
}

void ModesSelection::back_appmode_button()
{
    menu::show(modelevelsbutton, true);
}

} // namespace game
