/*
 * Plays simple state-based animations from components on one object. An Animator holds the current
 * state and its time, AnimTween components say what a state changes, and AnimTransition components
 * say when to leave it. Each frame AnimationSystem gathers the active animators and updates them;
 * an update advances time, applies the state's tweens, then may take one transition. Bools and
 * triggers set from outside are read only at that transition step.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/model_animator.h"
#include "platform/core/log.h"

namespace engine::anim {
namespace {

auto logger()
{
    return log::get("anim");
}

// Reshapes progress from 0 to 1 while keeping both ends fixed. At x = 0.25, ease-in gives 0.0625,
// ease-out 0.4375 and ease-in-out 0.15625.
float ease(Easing e, float x)
{
    switch (e) {
    case Easing::Linear:
        return x;
    case Easing::EaseIn:
        return x * x;
    case Easing::EaseOut:
        return 1.0f - (1.0f - x) * (1.0f - x);
    case Easing::EaseInOut:
        return x * x * (3.0f - 2.0f * x);
    }
    return x;
}

// Values set by an animation never come from a file: errors only name the field.
class DirectSet final : public LoadContext {
public:
    // The tweened fields loaded through this context are colours and floats, which hold no object
    // references, so there is nothing to defer.
    void defer_object(const Node&, std::function<Result<void>(Object*)>) override { }
    Error error_at(const Node&, std::string_view what) const override { return Error { std::string(what) }; }
};

// The first component of the object with a field of that name and kind.
std::pair<Component*, const FieldInfo*> field_on(const Object& o, std::string_view name, FieldKind kind)
{
    for (const auto& c : o.components()) {
        if (c->is_destroyed())
            continue;
        // The kind must match as well as the name; a component whose field has the right name but
        // another kind is passed over and the search goes on.
        if (const FieldInfo* f = c->class_info().find_field(name); f && f->kind == kind)
            return { c.get(), f };
    }
    return { nullptr, nullptr };
}

} // namespace

// Turns state time into eased progress. With delay 0.5, duration 2 and t = 4, local is 3.5 and
// cycles is 1.75: once gives 1, loop 0.75 and pingpong 0.25, each before easing.
float AnimTween::progress(float t) const
{
    float x = 0.0f;
    const float local = t - delay;
    // A duration of zero or less is a jump from start to end once the delay has passed, which also
    // keeps the division below from seeing zero.
    if (duration <= 0.0f) {
        x = local >= 0.0f ? 1.0f : 0.0f;
    } else if (local > 0.0f) {
        const float cycles = local / duration;
        switch (wrap) {
        case Wrap::Once:
            x = std::min(cycles, 1.0f);
            break;
        case Wrap::Loop:
            // At a whole number of cycles the loop is back at 0, so a looping tween does not rest
            // on its end value.
            x = cycles - std::floor(cycles);
            break;
        case Wrap::PingPong: {
            // One full there-and-back takes two cycles; the second half is mirrored, so 1.25
            // cycles gives 0.75.
            const float m = std::fmod(cycles, 2.0f);
            x = m <= 1.0f ? m : 2.0f - m;
            break;
        }
        }
    }
    return ease(easing, std::clamp(x, 0.0f, 1.0f));
}

void AnimTween::reflect(ClassBuilder<AnimTween>& c)
{
    c.field("state", &AnimTween::state)
        .field("target", &AnimTween::target)
        .enumeration("property", &AnimTween::property,
            { { "position", TweenProperty::Position }, { "rotation", TweenProperty::Rotation },
                { "scale", TweenProperty::Scale }, { "alpha", TweenProperty::Alpha },
                { "fill", TweenProperty::Fill } })
        .field("from", &AnimTween::from)
        .field("to", &AnimTween::to)
        .field("duration", &AnimTween::duration)
        .field("delay", &AnimTween::delay)
        .enumeration("easing", &AnimTween::easing,
            { { "linear", Easing::Linear }, { "easeIn", Easing::EaseIn }, { "easeOut", Easing::EaseOut },
                { "easeInOut", Easing::EaseInOut } })
        .enumeration("wrap", &AnimTween::wrap,
            { { "once", Wrap::Once }, { "loop", Wrap::Loop }, { "pingpong", Wrap::PingPong } })
        .check_content([](const AnimTween& t, std::vector<ContentIssue>& out) {
            // The target is a path below the animator's object, as apply() finds it.
            if (!t.target.empty() && !t.object().find_path(t.target))
                out.push_back({ "target",
                    fmt::format("'{}' is no object below '{}' (a path from the animator's object)", t.target,
                        t.object().name()) });
        });
}

void AnimTransition::reflect(ClassBuilder<AnimTransition>& c)
{
    c.field("from", &AnimTransition::from)
        .field("to", &AnimTransition::to)
        .field("parameter", &AnimTransition::parameter)
        .enumeration("when", &AnimTransition::when,
            { { "trigger", Condition::Trigger }, { "true", Condition::True }, { "false", Condition::False },
                { "finished", Condition::Finished } });
}

bool Animator::get_bool(const std::string& name) const
{
    const auto it = m_bools.find(name);
    // A bool that was never set reads as false, so a transition waiting for false holds on it from
    // the start.
    return it != m_bools.end() && it->second;
}

void Animator::play(const std::string& state)
{
    // Playing the current state again restarts it, because the time is reset regardless of the
    // name.
    m_state = state;
    m_time = 0.0f;
    m_entered = true;
}

bool Animator::state_finished() const
{
    bool any = false;
    for (const auto& c : object().components())
        if (auto* t = dynamic_cast<const AnimTween*>(c.get());
            t && !c->is_destroyed() && t->state == m_state) {
            // One unfinished tween is enough to keep the state going, so the longest tween decides
            // when it ends.
            if (!t->finished(m_time))
                return false;
            any = true;
        }
    return any || m_time > 0.0f; // a state without tweens is done at once
}

void Animator::take_transitions()
{
    // At most one transition a frame, the first that holds in component order.
    for (const auto& c : object().components()) {
        auto* tr = dynamic_cast<const AnimTransition*>(c.get());
        if (!tr || c->is_destroyed() || !c->enabled())
            continue;
        // An empty from means any state, except that a transition to the current state is skipped;
        // otherwise a bool that stays true would restart the state every frame.
        if (tr->from.empty() ? tr->to == m_state : tr->from != m_state)
            continue;
        bool holds = false;
        switch (tr->when) {
        case Condition::Trigger:
            // A trigger is used up only by a transition that can leave the current state. One set
            // too early stays pending until such a transition is reached or it is reset.
            if (auto it = m_triggers.find(tr->parameter); it != m_triggers.end()) {
                m_triggers.erase(it);
                holds = true;
            }
            break;
        case Condition::True:
            holds = get_bool(tr->parameter);
            break;
        case Condition::False:
            holds = !get_bool(tr->parameter);
            break;
        case Condition::Finished:
            holds = state_finished();
            break;
        }
        if (holds) {
            // Returning here leaves the later transitions, and any triggers they wait for, for the
            // next frame.
            play(tr->to);
            return;
        }
    }
}

void Animator::update(float dt)
{
    // The default state is entered on the first update unless play was called before it.
    if (!m_entered)
        play(defaultState);
    // A negative step counts as zero, so state time never runs backwards.
    m_time += std::max(0.0f, dt);
    const auto apply_state = [this] {
        for (const auto& c : object().components())
            if (auto* t = dynamic_cast<const AnimTween*>(c.get());
                t && !c->is_destroyed() && t->state == m_state)
                apply(*t);
    };
    // The state's values first, so one that finishes this frame ends on its
    // last pose; a state entered now starts from its first.
    apply_state();
    const std::string before = m_state;
    const float before_time = m_time;
    take_transitions();
    // Comparing the time as well as the name catches a state that transitions to itself: its name
    // is unchanged but its time has gone back to 0.
    if (m_state != before || m_time != before_time)
        apply_state();
}

void Animator::apply(const AnimTween& tween) const
{
    // An empty target means the animator's own object; otherwise the path is looked up on every
    // apply, so a renamed or moved child is no longer found.
    Object* target = tween.target.empty() ? &object() : object().find_path(tween.target);
    if (!target) {
        logger()->warn("{}: Animator state '{}' animates '{}', which is not there", object().path(), m_state,
            tween.target);
        return;
    }
    const float k = tween.progress(m_time);
    // Each component is mixed separately in a straight line between from and to; progress 0.25
    // from 10 to 30 gives 15.
    const Vec4 v = glm::mix(tween.from, tween.to, k);
    Transform& tr = target->transform();
    DirectSet ctx;
    switch (tween.property) {
    case TweenProperty::Position:
        tr.local_position = Vec3(v);
        break;
    case TweenProperty::Rotation:
        // Mixing happens on the angles before conversion, so going from 0 to 350 sweeps through
        // all the angles between instead of taking the short way back.
        tr.local_rotation = quat_from_euler(Vec3(v));
        break;
    case TweenProperty::Scale:
        tr.local_scale = Vec3(v);
        break;
    case TweenProperty::Alpha: {
        // Any component with a colour field named "color": images, labels, meshes.
        auto [comp, field] = field_on(*target, "color", FieldKind::Color);
        if (!comp)
            break;
        // The colour is read out, given a new fourth component and loaded back, which keeps the
        // red, green and blue the component has now. Only the x of the mixed value is used for
        // alpha.
        Node rgba = field->save(*comp);
        if (!rgba.is_array() || rgba.items().size() < 4)
            break;
        Node out = Node::array();
        for (std::size_t i = 0; i < 3; ++i)
            out.push(rgba.items()[i]);
        out.push(Node(v.x));
        (void)field->load(*comp, out, ctx);
        break;
    }
    case TweenProperty::Fill: {
        // A target without a float "fill_amount" field is left unchanged, without a log entry.
        if (auto [comp, field] = field_on(*target, "fill_amount", FieldKind::Float); comp)
            (void)field->load(*comp, Node(v.x), ctx);
        break;
    }
    }
}

void Animator::reflect(ClassBuilder<Animator>& c)
{
    c.field("defaultState", &Animator::defaultState)
        .field("unscaledTime", &Animator::unscaledTime)
        .operation("setBoolTrue", &Animator::set_bool_true)
        .operation("setBoolFalse", &Animator::set_bool_false)
        .operation("setTrigger", &Animator::set_trigger_op)
        .operation("resetTrigger", &Animator::reset_trigger_op)
        .operation("play", &Animator::play_op);
}

void AnimationSystem::animate(World& world, float dt)
{
    // Animators marked unscaledTime use this step in place of dt, so they do not follow the
    // world's time scale.
    const float real_dt = world.time().unscaled_delta;
    std::vector<Animator*> animators;
    std::vector<ModelAnimator*> model_animators;
    world.for_each_object([&](Object& o) {
        // An object that is inactive, itself or through a parent, is skipped, so its animators
        // keep their state and time until it is active again.
        if (!o.active_in_hierarchy())
            return;
        for (const auto& c : o.components()) {
            if (c->is_destroyed() || !c->enabled())
                continue;
            if (auto* a = dynamic_cast<Animator*>(c.get()))
                animators.push_back(a);
            else if (auto* m = dynamic_cast<ModelAnimator*>(c.get()))
                model_animators.push_back(m);
        }
    });
    // Tweens only move transforms and fields, never the tree, so the list stays valid.
    for (Animator* a : animators)
        world.guard(a, "animate", [&] { a->update(a->unscaledTime ? real_dt : dt); });
    // Model animators run after all the tween animators, so they see the transforms and fields
    // already set for this frame.
    for (ModelAnimator* m : model_animators)
        world.guard(m, "animate", [&] { m->update(m->unscaledTime ? real_dt : dt); });
}

void register_classes(Registry& r)
{
    r.add<Animator>("Animator");
    r.add<AnimTween>("AnimTween");
    r.add<AnimTransition>("AnimTransition");
    r.add<ModelAnimator>("ModelAnimator");
}

} // namespace engine::anim
