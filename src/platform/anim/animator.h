// src/platform/anim/animator.h
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/core/world.h"

namespace engine::anim {

// Animation controllers built from content: an Animator holds parameters
// and the current state; the AnimTween components on its object make up
// the states (every tween whose `state` is the state's name plays while it
// is current); AnimTransition components switch states on parameters.

enum class TweenProperty : std::uint8_t { Position, Rotation, Scale, Alpha, Fill };
enum class Easing : std::uint8_t { Linear, EaseIn, EaseOut, EaseInOut };
enum class Wrap : std::uint8_t { Once, Loop, PingPong };

// One animated value of a state. Position, rotation (Euler degrees) and
// scale are local and use x, y, z of from/to; alpha (the target's "color"
// field) and fill (its "fill_amount" field) use x.
class AnimTween final : public Component {
public:
    std::string state;
    std::string target; // path below the animator's object; empty: the object itself
    TweenProperty property = TweenProperty::Position;
    Vec4 from { 0.0f };
    Vec4 to { 0.0f };
    float duration = 1.0f; // seconds
    float delay = 0.0f; // seconds into the state before it starts
    Easing easing = Easing::Linear;
    Wrap wrap = Wrap::Once;

    // Progress 0..1 (eased) at `t` seconds into the state.
    float progress(float t) const;
    // True once a Once tween has reached its end (Loop and PingPong never).
    bool finished(float t) const { return wrap == Wrap::Once && t >= delay + duration; }

    static void reflect(ClassBuilder<AnimTween>& c);
};

enum class Condition : std::uint8_t { Trigger, True, False, Finished };

// Moves the animator from `from` (empty: any state other than `to`) to
// `to` when the condition holds: a trigger set (and consumed), a bool
// parameter true or false, or every Once tween of the state finished.
class AnimTransition final : public Component {
public:
    std::string from;
    std::string to;
    std::string parameter;
    Condition when = Condition::Trigger;

    static void reflect(ClassBuilder<AnimTransition>& c);
};

class Animator final : public Component {
public:
    std::string defaultState; // entered when the animator first runs
    bool unscaledTime = false; // runs on real time, also while the game is paused

    // Parameters are made when first set; an unknown one reads false.
    void set_bool(const std::string& name, bool value) { m_bools[name] = value; }
    bool get_bool(const std::string& name) const;
    void set_trigger(const std::string& name) { m_triggers[name] = true; }
    void reset_trigger(const std::string& name) { m_triggers.erase(name); }
    // Enters a state from its start (also the current one: a rewind).
    void play(const std::string& state);
    const std::string& state() const { return m_state; }
    float state_time() const { return m_time; }

    // Moves time on by dt seconds, takes transitions and applies the tweens.
    void update(float dt);

    // Registered operations (one text argument each).
    void set_bool_true(std::string name) { set_bool(name, true); }
    void set_bool_false(std::string name) { set_bool(name, false); }
    void set_trigger_op(std::string name) { set_trigger(name); }
    void reset_trigger_op(std::string name) { reset_trigger(name); }
    void play_op(std::string state) { play(state); }

    static void reflect(ClassBuilder<Animator>& c);

private:
    void apply(const AnimTween& tween) const;
    bool state_finished() const;
    void take_transitions();

    std::map<std::string, bool, std::less<>> m_bools;
    std::map<std::string, bool, std::less<>> m_triggers;
    std::string m_state;
    float m_time = 0.0f;
    bool m_entered = false;
};

// Runs every active, enabled Animator in the animation phase.
class AnimationSystem final : public System {
public:
    void animate(World& world, float dt) override;
};

void register_classes(Registry& r);

} // namespace engine::anim
