// src/platform/physics/road_node.h
#pragma once

#include "platform/core/reflection.h"

namespace engine::physics {

// A point on a road's centre line, in a graph of the city's roads that
// drivers (traffic, the test autopilot) plan routes on. Each link is a
// stretch of road a vehicle may drive from this node to the linked one;
// a two-way road links both ends to each other. Junctions are the nodes
// with three or more neighbours. Pure data: nothing moves it or reads it
// each frame.
class RoadNode final : public Component {
public:
    List<Ref<RoadNode>> links; // the nodes this one leads to; empty entries are ignored
    float laneWidth = 3.5f; // m, > 0: one lane's width; drivers keep the centre of the right-hand lane

    static void reflect(ClassBuilder<RoadNode>& c);
};

} // namespace engine::physics
