/*
 * Sets up the opponent screen and then lets one routine time the rest of it. on_start draws index
 * at once, and searching() uses it after the wait, so the result is settled while the avatars
 * still cycle. The routine ends by calling RacingMode through its instance, which must exist by
 * then.
 */
#include "gameplay/OpponentSearching.h"

#include "gameplay/RacingMode.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/store/progress_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/icon.h"
#include "state/prefs.h"

namespace game {
namespace {

void set_shown(const engine::Ref<engine::ui::Image>& image, bool on)
{
    image->object().set_active(on);
}

// A world without a progress store gives an empty name instead of an error.
std::string stored_text(const engine::World& world, std::string_view key)
{
    const auto* s = world.get<engine::store::ProgressStore>();
    return s ? s->get_text(key) : std::string();
}

// The presented avatar in full: the cycling may have stopped mid-fade.
void make_opaque(engine::Object& avatar)
{
    for (auto* image : avatar.get_components_in_children<engine::ui::Image>())
        image->color.a = 1.0f;
    for (auto* icon : avatar.get_components_in_children<engine::ui::Icon>())
        icon->color.a = 1.0f;
}

void check_opponents(const OpponentSearching& s, std::vector<engine::ContentIssue>& out)
{
    if (s.AIAvatar.empty())
        out.push_back({ "AIAvatar", "needs at least one opponent" });
    // searching() reads the name with the avatar's own index, so 5 avatars with 4 names would
    // leave avatar 4 without one. Extra names do no harm.
    if (s.AINames.length() < s.AIAvatar.length())
        out.push_back({ "AINames",
            fmt::format("has {} names for {} opponents: each avatar needs its name", s.AINames.length(),
                s.AIAvatar.length()) });
}

} // namespace

void OpponentSearching::reflect(engine::ClassBuilder<OpponentSearching>& c)
{
    c.field("searchingAudio", &OpponentSearching::searchingAudio)
        .field("selectedAudio", &OpponentSearching::selectedAudio)
        .field("Versus", &OpponentSearching::Versus)
        .field("contant", &OpponentSearching::contant)
        .field("PlayerAvatar", &OpponentSearching::PlayerAvatar)
        .field("AIAvatar", &OpponentSearching::AIAvatar)
        .field("AINames", &OpponentSearching::AINames)
        .field("PlayerName", &OpponentSearching::PlayerName)
        .field("AINameDisplay", &OpponentSearching::AINameDisplay)
        .field("index", &OpponentSearching::index)
        .check_content(check_opponents);
}

void OpponentSearching::on_start()
{
    selectedAudio->object().set_active(false);
    searchingAudio->object().set_active(true);
    Versus->object().set_active(false);
    AINameDisplay->object().set_active(false);
    PlayerName->set_text(stored_text(world(), "username"));
    // The upper bound is excluded, so 6 avatars give an index from 0 to 5.
    index = world().random_range(0, AIAvatar.length());
    const int avatar = prefs::get_int(world(), "setavater");
    // Shows the avatar whose number is stored and hides the others; a stored number outside the
    // list hides them all.
    for (int i = 0; i < PlayerAvatar.length(); ++i)
        set_shown(PlayerAvatar[i], i == avatar);
    start_routine(searching());
}

engine::Routine OpponentSearching::searching()
{
    co_await engine::wait_seconds(4.5);
    // Stopped before the avatars are changed, because a running animator could write over the
    // positions and alpha set below.
    if (auto* animator = contant->get_component<engine::anim::Animator>())
        animator->set_enabled(false);
    searchingAudio->object().set_active(false);
    selectedAudio->object().set_active(true);
    for (int i = 0; i < AIAvatar.length(); ++i) {
        if (i != index) {
            set_shown(AIAvatar[i], false);
            continue;
        }
        set_shown(AIAvatar[i], true);
        engine::Object& shown = AIAvatar[i]->object();
        // The animator may have stopped with the avatar off its place, so both its local position
        // and its anchored position go back to zero.
        shown.transform().local_position = engine::Vec3(0.0f);
        if (auto* rect = shown.get_component<engine::ui::UiRect>())
            rect->anchoredPosition = engine::Vec2(0.0f);
        make_opaque(shown);
        AINameDisplay->object().set_active(true);
        AINameDisplay->set_text(AINames[i]);
    }
    co_await engine::wait_seconds(0.7);
    set_shown(Versus, true);
    selectedAudio->object().set_active(false);
    co_await engine::wait_seconds(2.0);
    // Reached 4.5 + 0.7 + 2.0 = 7.2 seconds after the start; the panel is hidden before the race
    // sets up its level.
    RacingMode::instance->OpponentPanel->set_active(false);
    RacingMode::instance->initial_level();
}

} // namespace game
