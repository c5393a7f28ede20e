/*
 * Turns finish-line crossings into a single race result. on_trigger_enter records who crossed in
 * isAI and isPlayer, stops the cars and schedules the checks. GameWin and GameLose read those
 * flags when their delay is over, not as they stood at the crossing, and m_decided lets just one
 * of them report to RaceModeUI.
 */
#include "gameplay/FinishTrigger.h"

#include "gameplay/RaceModeUI.h"
#include "gameplay/RacingMode.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/components.h"
#include "platform/physics/kit.h"
#include "state/GameManger.h"

namespace game {
namespace {

constexpr float kOutcomeDelay = 4.0f; // game seconds after a crossing
constexpr float kPlayerStop = 0.5f; // real seconds the player's car rolls on

auto logger()
{
    return engine::log::get("gameplay");
}

engine::physics::RigidBody* body_of(engine::Object& car)
{
    return car.get_component<engine::physics::RigidBody>();
}

// Ends the driving first, then makes the body kinematic so that forces and collisions no longer
// move it.
void freeze_opponent(engine::physics::AiCarController& ai)
{
    ai.stop_driving();
    if (auto* rb = body_of(ai.object()))
        rb->set_kinematic(true);
}

} // namespace

void FinishTrigger::reflect(engine::ClassBuilder<FinishTrigger>& c)
{
    c.field("particles", &FinishTrigger::particles)
        .field("cam", &FinishTrigger::cam)
        .field("isAI", &FinishTrigger::isAI)
        .field("isPlayer", &FinishTrigger::isPlayer)
        .operation("GameWin", &FinishTrigger::GameWin)
        .operation("GameLose", &FinishTrigger::GameLose);
}

void FinishTrigger::on_enable()
{
    if (particles)
        particles->set_active(false);
}

void FinishTrigger::on_trigger_enter(const engine::Contact& contact)
{
    if (!contact.other)
        return;
    engine::Object& car = *contact.other;
    const std::string& tag = contact.tag();
    if (tag == "AI") {
        isAI = true;
        // While only the opponent is across, this makes GameLose return early; the player's later
        // crossing sets the flag to false and lets the loss through.
        isPlayer = true;
        logger()->info("Trigger is: {}", tag);
        if (auto* ai = car.get_component<engine::physics::AiCarController>())
            freeze_opponent(*ai);
    }
    if (tag == "Player") {
        // If the opponent was first, isAI is true, this becomes false and GameLose acts. If the
        // player was first, it becomes true and GameWin acts.
        isPlayer = !isAI;
        if (auto* ai = world().find_first<engine::physics::AiCarController>())
            freeze_opponent(*ai);
        if (auto* rb = body_of(car)) {
            rb->set_mass(5000.0f);
            rb->set_drag(1.5f);
        }
        RaceModeUI::silence_engine(car);
        if (cam)
            cam->object().set_active(true);
        start_routine(PlayerStop(car));
        if (particles)
            particles->set_active(true);
        invoke("GameWin", kOutcomeDelay);
    }
    // Scheduled for whatever object enters, whatever its tag; GameLose drops the cases that are
    // not a loss.
    invoke("GameLose", kOutcomeDelay);
}

engine::Routine FinishTrigger::PlayerStop(engine::Ref<engine::Object> body)
{
    // Counted in real time, so the time scale does not stretch it. The car may be gone by the end
    // of the wait, hence the test that follows.
    co_await engine::wait_real_seconds(kPlayerStop);
    if (!body)
        co_return;
    if (auto* car = body->get_component<engine::physics::CarController>())
        car->disable_input();
    if (auto* rb = body_of(*body))
        rb->set_kinematic(true);
}

void FinishTrigger::take_player_off()
{
    if (RacingMode::instance)
        if (engine::Object* music = RacingMode::instance->music_of(GameManger::gun_no))
            music->set_active(false);
    if (engine::Object* player = world().find_with_tag("Player"))
        player->set_active(false);
}

void FinishTrigger::GameWin()
{
    // Both cars may cross before the checks run: the first check that acts
    // decides, and the race is won or lost once.
    if (isPlayer && !m_decided) {
        m_decided = true;
        RaceModeUI::instance->Win_game();
    }
    // Also runs when this check decided nothing, as after the opponent crossed first.
    take_player_off();
}

void FinishTrigger::GameLose()
{
    if (!isAI || isPlayer)
        return;
    if (particles)
        particles->set_active(true);
    if (!m_decided) {
        m_decided = true;
        RaceModeUI::instance->fail_game();
    }
    take_player_off();
}

} // namespace game
