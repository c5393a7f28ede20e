/*
 * Moves a character toward up to three target objects, each frame covering a fraction of the
 * distance that remains. The passenger missions write those targets through walk_target, and
 * clearing one ends its pull. Activation hides the carried bags and makes this character the
 * shared instance, so whatever callers address to the instance reaches the character enabled last.
 */
#include "gameplay/passangerMovement.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "gameplay/mission.h"
#include "platform/anim/animator.h"

namespace game {
namespace {

void check_character(const passangerMovement& m, std::vector<engine::ContentIssue>& out)
{
    if (!m.object().get_component_in_children<engine::anim::Animator>())
        out.push_back(
            { "", "a character needs an Animator (parameters \"idle\" and \"walking\") on it or below" });
    // The negated comparison also reports a NaN speed, which a plain `movementSpeed < 0` would let
    // through.
    if (!(m.movementSpeed >= 0.0f))
        out.push_back({ "movementSpeed", "must be 0 or more" });
}

} // namespace

void passangerMovement::reflect(engine::ClassBuilder<passangerMovement>& c)
{
    c.field("bag", &passangerMovement::bag)
        .field("target", &passangerMovement::target)
        .field("target1", &passangerMovement::target1)
        .field("target2", &passangerMovement::target2)
        .field("movementSpeed", &passangerMovement::movementSpeed)
        .field("ismoving", &passangerMovement::ismoving)
        .field("isReciever", &passangerMovement::isReciever)
        .field("temp", &passangerMovement::temp)
        .static_field("instance", &passangerMovement::instance)
        .check_content(check_character);
}

// Returns the stored reference itself, so callers assign or clear a target through it.
engine::Ref<engine::Object>& passangerMovement::walk_target(int i)
{
    switch (i) {
    case 0:
        return target;
    case 1:
        return target1;
    case 2:
        return target2;
    default:
        engine::script_error("a character has walk targets 0 to 2, not {}", i);
    }
}

void passangerMovement::on_enable()
{
    instance = this;
    for (const auto& b : bag)
        if (b)
            b->set_active(false);
}

void passangerMovement::on_frame()
{
    // Real frame time: the approach goes on during a pause. The character
    // turns about its vertical axis only, so it stays upright. Each step starts
    // where the previous one left the character; it slows near the target
    // and never overshoots.
    const float dt = time().unscaled_delta;
    const std::pair<const engine::Ref<engine::Object>*, float> steps[3]
        = { { &target, movementSpeed }, { &target1, 0.55f }, { &target2, 0.45f } };
    // Every target that is set pulls in the same frame, so two of them in different places leave
    // the character settling between them.
    for (const auto& [t, rate] : steps) {
        const engine::Object* goal = t->get();
        if (!goal)
            continue;
        const engine::Vec3 to = goal->transform().position();
        mission::face(transform(), to);
        // At a rate of 2.0 a 0.02 s frame covers 0.04 of the remaining way; from 0.5 s on the
        // clamp gives 1 and the character lands on the target.
        const float f = std::clamp(dt * rate, 0.0f, 1.0f);
        transform().set_position(glm::mix(transform().position(), to, f));
    }
}

} // namespace game
