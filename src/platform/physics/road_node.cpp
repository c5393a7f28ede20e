// src/platform/physics/road_node.cpp
#include "platform/physics/road_node.h"

#include <cmath>

namespace engine::physics {

void RoadNode::reflect(ClassBuilder<RoadNode>& c)
{
    // An empty string means the value is accepted; isfinite is needed because positive infinity
    // would pass the > 0 test.
    c.field("links", &RoadNode::links).field("laneWidth", &RoadNode::laneWidth, [](const float& v) {
        return std::isfinite(v) && v > 0.0f ? std::string() : fmt::format("must be > 0 (got {})", v);
    });
}

} // namespace engine::physics
