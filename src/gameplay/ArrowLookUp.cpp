#include "gameplay/ArrowLookUp.h"

#include <cmath>

#include <glm/trigonometric.hpp>

#include "platform/core/world.h"

namespace game {

void ArrowLookUp::reflect(engine::ClassBuilder<ArrowLookUp>& c)
{
    c.field("target", &ArrowLookUp::target);
}

void ArrowLookUp::on_frame()
{
    const engine::Object* goal = world().find_with_tag("direction");
    if (!goal)
        return;
    engine::Transform& t = object().transform();
    const engine::Vec3 to = goal->transform().position() - t.position();
    if (to.x * to.x + to.z * to.z < 1e-8f)
        return; // straight above or below: any heading would do, keep this one
    t.set_euler_angles({ 0.0f, glm::degrees(std::atan2(to.x, to.z)), 0.0f });
}

} // namespace game
