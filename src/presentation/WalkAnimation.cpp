/*
 * Starts and stops a model's clip when its Animator enters or leaves one named state, and resets
 * the pose on leaving. The references left empty are looked up in on_frame, again each frame until
 * found.
 */
#include "presentation/WalkAnimation.h"

#include "platform/model/components.h"
#include "platform/model/model.h"

namespace game {

void WalkAnimation::reflect(engine::ClassBuilder<WalkAnimation>& c)
{
    c.field("animator", &WalkAnimation::animator)
        .field("model", &WalkAnimation::model)
        .field("walkingState", &WalkAnimation::walkingState);
}

void WalkAnimation::on_frame()
{
    if (!animator)
        animator = object().get_component_in_parent<engine::anim::Animator>();
    if (!model)
        model = get_component<engine::anim::ModelAnimator>();
    if (!animator || !model)
        return;
    const bool walking = animator->state() == walkingState;
    // Acts on changes only, so play is not called again on each walking frame. m_walking starts
    // false, so a model that begins in another state is left untouched.
    if (walking == m_walking)
        return;
    m_walking = walking;
    if (walking) {
        model->play();
    } else {
        model->stop();
        stand_at_rest();
    }
}

void WalkAnimation::stand_at_rest() const
{
    const auto* m = model->get_component<engine::model::Model>();
    if (!m || !m->data())
        return;
    for (const engine::model::Node& node : m->data()->nodes) {
        engine::Object* o = model->object().find_path(node.path);
        if (!o)
            continue; // a collider node, not made into an object
        o->transform().local_rotation = node.rotation;
        // A root node (parent below 0) also carries the model's offset; the others are placed
        // relative to their parent.
        o->transform().local_position = node.translation + (node.parent < 0 ? m->offset : engine::Vec3(0.0f));
    }
}

} // namespace game
