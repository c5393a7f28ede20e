/*
 * Builds a race and brings it to the moment the opponent drives off. Waking settles the vehicle
 * number, enabling publishes the instance with all music off, and starting resets the time scale
 * and the shared flags. initial_level then creates the cut-scene, track, player's vehicle and
 * opponent, and a delayed DestroyGameObject removes the cut-scene and hands over to
 * Enable_AI_Controlls. player_no selects the vehicle, its music and the opponent's speed factor,
 * so it must be settled before initial_level runs.
 */
#include "gameplay/RacingMode.h"

#include <algorithm>
#include <cmath>

#include "gameplay/RaceModeUI.h"
#include "gameplay/RacingLevelHandling.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/kit.h"
#include "state/GameManager1.h"
#include "state/GameManger.h"
#include "state/prefs.h"

namespace game {
namespace {

constexpr float kCutSceneSeconds = 3.8f;

auto logger()
{
    return engine::log::get("gameplay");
}

// A missing driver is reported with the car's path instead of being handed to the caller as null.
engine::physics::AiCarController& driver_of(engine::Object& car)
{
    auto* ai = car.get_component<engine::physics::AiCarController>();
    if (!ai)
        engine::script_error("the opponent car {} has no AiCarController", car.path());
    return *ai;
}

// Serves the template and its copy alike; initial_level asks for both.
const RacingLevelHandling& handling_of(const engine::Object& track)
{
    const auto* h = track.get_component<RacingLevelHandling>();
    if (!h)
        engine::script_error("the track {} has no RacingLevelHandling", track.path());
    return *h;
}

// Copies the source to a marker's position and rotation; the marker's scale plays no part.
engine::Object& place(engine::World& world, const engine::Object& source, const engine::Object& at)
{
    return world.instantiate(source, at.transform().position(), at.transform().rotation());
}

// Players, PlayerBGMusic and AISpeedFactor are parallel lists indexed by vehicle number, so a
// vehicle added to one needs an entry in the others, unused entry 0 included.
void check_tables(const RacingMode& m, std::vector<engine::ContentIssue>& out)
{
    if (m.Levels.length() < 2)
        out.push_back({ "Levels", "needs the tracks from entry 1 on (entry 0 is never played)" });
    if (m.PlayerBGMusic.length() != m.Players.length())
        out.push_back({ "PlayerBGMusic",
            fmt::format("has {} entries where Players has {}: one for each vehicle number",
                m.PlayerBGMusic.length(), m.Players.length()) });
    if (m.Players.length() < 2 || !m.Players[1])
        out.push_back(
            { "Players", "needs vehicle 1 (entry 1), the one raced when the chosen one is missing" });
    if (m.AISpeedFactor.length() != m.Players.length())
        out.push_back({ "AISpeedFactor",
            fmt::format("has {} entries where Players has {}: one for each vehicle number",
                m.AISpeedFactor.length(), m.Players.length()) });
    // Stopping at the shorter list avoids reading past its end when the lengths differ, which is
    // reported above. Entry 0 and empty vehicles are skipped because no race uses their factor.
    for (int i = 1; i < std::min(m.AISpeedFactor.length(), m.Players.length()); ++i)
        if (m.Players[i] && !(std::isfinite(m.AISpeedFactor[i]) && m.AISpeedFactor[i] > 0.0f))
            out.push_back({ "AISpeedFactor",
                fmt::format("entry {} is {}: the opponent's share of the track's speeds must be > 0", i,
                    m.AISpeedFactor[i]) });
}

} // namespace

// initial_level schedules DestroyGameObject by its name as text, so that text and the operation
// name registered here must stay the same.
void RacingMode::reflect(engine::ClassBuilder<RacingMode>& c)
{
    c.field("OpponentPanel", &RacingMode::OpponentPanel)
        .field("CutSence", &RacingMode::CutSence)
        .field("callPanel", &RacingMode::callPanel)
        .field("GameTime", &RacingMode::GameTime)
        .field("ingame_panel", &RacingMode::ingame_panel)
        .field("AICars", &RacingMode::AICars)
        .field("Players", &RacingMode::Players)
        .field("PlayerBGMusic", &RacingMode::PlayerBGMusic)
        .field("AISpeedFactor", &RacingMode::AISpeedFactor)
        .field("Levels", &RacingMode::Levels)
        .field("temp_level", &RacingMode::temp_level)
        .field("player_no", &RacingMode::player_no)
        .field("clone", &RacingMode::clone)
        .field("AIClone", &RacingMode::AIClone)
        .operation("start_game", &RacingMode::start_game)
        .operation("initial_level", &RacingMode::initial_level)
        .operation("DestroyGameObject", &RacingMode::DestroyGameObject)
        .operation("Enable_AI_Controlls", &RacingMode::Enable_AI_Controlls)
        .static_field("instance", &RacingMode::instance)
        .check_content(check_tables);
}

void RacingMode::on_awake()
{
    RaceModeUI::instance->ingame_panel->set_active(false);
    // Every copy of the opponent starts with its driver off.
    driver_of(*AICars).stop_driving();
    player_no = GameManger::gun_no;
    // The range tests come before the index, so the list is not read out of bounds. With 6
    // entries, 1 to 5 can be raced; 0, 6 or a number with an empty entry falls back.
    if (player_no < 1 || player_no >= Players.length() || !Players[player_no]) {
        // A stale or broken choice still races: vehicle 1, which every player
        // owns; the shared number follows so the music agrees.
        logger()->error("vehicle {} is not in RacingMode.Players (1 to {}); racing vehicle 1", player_no,
            Players.length() - 1);
        player_no = 1;
        GameManger::gun_no = 1;
    }
    GameTime->set_active(false);
    callPanel->set_active(false);
}

void RacingMode::on_enable()
{
    // Everything goes silent first, so that the one entry initial_level switches on is the only
    // vehicle music playing.
    for (const auto& music : PlayerBGMusic)
        if (music)
            music->set_active(false);
    instance = this;
    OpponentPanel->set_active(true);
}

void RacingMode::on_start()
{
    GameManager1::is_sound_playing = false;
    ingame_panel->set_active(false);
    start_game();
}

void RacingMode::start_game()
{
    // The delay set by initial_level counts game time: at a time scale of 0 the cut-scene would
    // never end and the opponent would never start.
    world().set_time_scale(1.0f);
    GameTime->set_active(true);
    callPanel->set_active(false);
    ingame_panel->set_active(true);
    GameManager1::is_sound_playing = true;
    GameManager1::is_start_game = true;
}

engine::Object* RacingMode::music_of(int vehicle) const
{
    if (vehicle < 0 || static_cast<std::size_t>(vehicle) >= PlayerBGMusic.size())
        return nullptr;
    return PlayerBGMusic[vehicle].get();
}

float RacingMode::opponent_speed_factor() const
{
    // A factor of 1 leaves the track's speeds as they are.
    if (player_no < 0 || player_no >= AISpeedFactor.length())
        return 1.0f;
    return AISpeedFactor[player_no];
}

int RacingMode::track_of(int race_level) const
{
    // Entry 0 is unused, so 16 entries give a last track of 15: level 16 plays 15, level 7 plays 7
    // and level 0 plays 1. The lower limit of 1 keeps the range valid for clamp, whose low bound
    // must not exceed the high one, when the list is empty or holds just entry 0.
    const int last = std::max(static_cast<int>(Levels.size()) - 1, 1);
    return std::clamp(race_level, 1, last);
}

void RacingMode::initial_level()
{
    const int stored = prefs::get_int(world(), "race_level");
    // All fifteen races won leaves "race_level" at 16: the last track plays
    // again rather than a race with no track, no cars and no way out.
    const int r = track_of(stored);
    // Only the track for this race is adjusted; the stored level is not written back.
    if (r != stored)
        logger()->info("race_level {} has no track; track {} is played", stored, r);
    if (engine::Object* music = music_of(player_no))
        music->set_active(true);
    const engine::Object& track = *Levels[r];
    // The cut-scene point is read from the template before the copy exists. It fits the copy
    // because the track is created at the template's own position and rotation.
    clone = place(world(), *CutSence, *handling_of(track).CutsenePoint);
    temp_level = world().instantiate(track, track.transform().position(), track.transform().rotation());
    // From here on the start points and waypoints come from the copy, the track that is really in
    // the scene.
    const RacingLevelHandling& h = handling_of(*temp_level);
    place(world(), *Players[player_no], *h.Player_Pos);
    AIClone = place(world(), *AICars, *h.AI_Start_Pos);
    engine::physics::AiCarController& ai = driver_of(*AIClone);
    // The vehicle's share of the opponent's pace: its top speeds, and the
    // grip it plans curves with (a curve's speed goes with its square root),
    // so curves slow it in the same proportion as straights.
    const float factor = opponent_speed_factor();
    // With a factor of 0.8 and an AISpeed of 60, the grip is multiplied by 0.64, whose square root
    // is 0.8, and the top speed becomes 48 km/h. The grip is scaled on the fresh copy; on the
    // template the factor would build up race after race.
    ai.cornerGrip *= factor * factor;
    ai.set_max_speed(h.AISpeed * factor);
    ai.set_path(h.waypoints);
    // Path and speed are in place while the driver is still off; the delayed call is what sets the
    // car going.
    invoke("DestroyGameObject", kCutSceneSeconds);
}

void RacingMode::DestroyGameObject()
{
    // If the cut-scene is already gone, the race still starts.
    if (clone)
        world().destroy(*clone);
    Enable_AI_Controlls();
}

// Needs the AIClone made by initial_level, so it cannot run before the race is built.
void RacingMode::Enable_AI_Controlls()
{
    RaceModeUI::instance->ingame_panel->set_active(true);
    driver_of(*AIClone).start_driving();
}

} // namespace game
