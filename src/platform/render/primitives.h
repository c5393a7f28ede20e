// src/platform/render/primitives.h
#pragma once

#include <array>

#include "platform/render/frame.h"

namespace engine::render {

class Renderer;

// Uploads the generated primitives, in the order box, cylinder, sphere,
// plane, capsule, quad, with coarser levels of detail for the round ones:
// a sphere a few pixels across needs a tenth of the triangles of one that
// fills the screen, and software GL pays per triangle far more than per
// pixel for small ones.
std::array<MeshId, 6> upload_primitives(Renderer& renderer);

} // namespace engine::render
