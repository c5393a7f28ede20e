/*
 * Registers a track's start points, waypoints and opponent speed with the engine and reports a
 * track that could not host a race. The content check collects issues instead of stopping at the
 * first, so one pass can list several; RacingMode reads the same fields when it builds the race.
 */
#include "gameplay/RacingLevelHandling.h"

#include <cmath>

#include "gameplay/FinishTrigger.h"

namespace game {
namespace {

// A track the opponent cannot drive or nobody can finish is a content error.
void check_track(const RacingLevelHandling& h, std::vector<engine::ContentIssue>& out)
{
    const auto needs = [&](const char* field, const engine::Ref<engine::Object>& o) {
        if (!o)
            out.push_back({ field, "is not set: the track needs it to place the race" });
    };
    needs("Player_Pos", h.Player_Pos);
    needs("AI_Start_Pos", h.AI_Start_Pos);
    needs("CutsenePoint", h.CutsenePoint);
    if (h.waypoints.length() < 2)
        out.push_back({ "waypoints", "needs at least two waypoints for the opponent to follow" });
    for (const auto& w : h.waypoints)
        if (!w) {
            out.push_back({ "waypoints", "has an empty entry" });
            // One report stands for the whole list, however many entries are empty.
            break;
        }
    // Infinity would pass a plain > 0 test, so finiteness is tested as well.
    if (!(std::isfinite(h.AISpeed) && h.AISpeed > 0.0f))
        out.push_back({ "AISpeed", "must be > 0 km/h" });
    // The field name is empty because the issue belongs to the track as a whole.
    if (!h.object().get_component_in_children<FinishTrigger>())
        out.push_back({ "", "the track has no finish line (a FinishTrigger inside it)" });
}

} // namespace

void RacingLevelHandling::reflect(engine::ClassBuilder<RacingLevelHandling>& c)
{
    c.field("Player_Pos", &RacingLevelHandling::Player_Pos)
        .field("AI_Start_Pos", &RacingLevelHandling::AI_Start_Pos)
        .field("CutsenePoint", &RacingLevelHandling::CutsenePoint)
        .field("waypoints", &RacingLevelHandling::waypoints)
        .field("AISpeed", &RacingLevelHandling::AISpeed)
        .check_content(check_track);
}

} // namespace game
