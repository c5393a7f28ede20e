/*
 * Poses the node objects of a Model from one of its animation clips. update() moves the clip time
 * on, samples every channel at that time and writes the result to the local transforms. bind()
 * does the slow part beforehand: it looks up the clip and resolves each channel's node path to an
 * object, filling two lists that share the channel index. The clip name and model data used for a
 * binding are remembered, and update() binds again when either differs.
 */
#include "platform/anim/model_animator.h"

#include <cmath>

#include "platform/core/script_error.h"
#include "platform/model/components.h"

namespace engine::anim {

// The binding and the clip time are left at their defaults, so the copy starts at time 0, and its
// first playing update finds m_bound null and binds.
ModelAnimator::ModelAnimator(const ModelAnimator& other)
    : Component(other)
    , clip(other.clip)
    , speed(other.speed)
    , playing(other.playing)
    , loop(other.loop)
    , unscaledTime(other.unscaledTime)
{
}

void ModelAnimator::reflect(ClassBuilder<ModelAnimator>& c)
{
    c.field("clip", &ModelAnimator::clip)
        .field("speed", &ModelAnimator::speed)
        .field("playing", &ModelAnimator::playing)
        .field("loop", &ModelAnimator::loop)
        .field("unscaledTime", &ModelAnimator::unscaledTime)
        .operation("play", &ModelAnimator::play)
        .operation("stop", &ModelAnimator::stop)
        .operation("playClip", &ModelAnimator::play_clip);
}

void ModelAnimator::play()
{
    playing = true;
}

void ModelAnimator::stop()
{
    playing = false;
}

void ModelAnimator::play_clip(std::string name)
{
    clip = std::move(name);
    // No binding is needed here: update() notices the changed name. Naming the clip already bound
    // just rewinds it.
    m_time = 0.0f;
    playing = true;
}

void ModelAnimator::bind()
{
    const auto* m = get_component<model::Model>();
    const model::ModelData* data = m ? m->data().get() : nullptr;
    m_bound = nullptr;
    m_bound_clip = clip;
    m_bound_data = data;
    m_nodes.clear();
    m_root.clear();
    if (!data) {
        playing = false;
        script_error("ModelAnimator on {} has no placed Model beside it", object().path());
    }
    m_bound = data->animation(clip);
    if (!m_bound) {
        // With playing off, later updates return at once and the message is not repeated each
        // frame. m_bound stays null, so a later play() makes update() try again.
        playing = false;
        if (!data->placeholder) // a file that did not load was reported already
            script_error("{} has no animation '{}'", m->model, clip);
        return;
    }
    for (const model::Channel& ch : m_bound->channels) {
        const model::Node& node = data->nodes[static_cast<std::size_t>(ch.node)];
        Object* target = object().find_path(node.path);
        // An entry is added even when no object was found, which keeps m_nodes and m_root in step
        // with the channel index.
        m_nodes.emplace_back(target);
        m_root.push_back(node.parent < 0);
    }
}

void ModelAnimator::update(float dt)
{
    if (!playing)
        return;
    const auto* m = get_component<model::Model>();
    if (!m_bound || clip != m_bound_clip || !m || m->data().get() != m_bound_data)
        bind();
    if (!m_bound)
        return;
    m_time += dt * speed;
    const float d = m_bound->duration;
    float t = m_time;
    // A clip without length skips both branches; fmod by zero would give NaN.
    if (d > 0.0f) {
        if (loop) {
            // With d = 2, a time of 2.5 wraps to 0.5. Under negative speed, -0.5 stays -0.5 after
            // fmod and is lifted to 1.5.
            t = std::fmod(m_time, d);
            if (t < 0.0f)
                t += d;
            m_time = t; // keeps the count small over a long run
        } else {
            t = std::min(std::max(m_time, 0.0f), d);
        }
    }
    for (std::size_t i = 0; i < m_bound->channels.size(); ++i) {
        Object* o = m_nodes[i].get();
        if (!o)
            continue; // a node left out (a collider) or destroyed
        const model::Channel& ch = m_bound->channels[i];
        if (ch.target == model::Channel::Target::Rotation)
            o->transform().local_rotation = ch.rotation_at(t);
        else
            o->transform().local_position = ch.translation_at(t) + (m_root[i] ? m->offset : Vec3(0.0f));
    }
}

} // namespace engine::anim
