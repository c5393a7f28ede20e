// src/platform/render/ui_atlas.h
#pragma once

#include <vector>

#include <glm/vec4.hpp>

#include "platform/render/image.h"

namespace engine::render {

// The UI's shapes, drawn once into one RGBA atlas (premultiplied alpha, white
// with grey detail, tinted when drawn): every icon of kIconNames, and a disc
// whose quarters and middle make rounded rectangles of any size in nine
// quads, so no UI pixel works out a distance while a frame is drawn.
struct UiAtlas {
    static constexpr int kCell = 128; // pixels per cell
    static constexpr float kDiscRadius = 56.0f; // the disc's radius in its cell, pixels

    Image image;
    std::vector<glm::vec4> icons; // u0, v0, u1, v1 by icon index, v down
    glm::vec4 disc { 0 }; // the disc's bounding square, u0, v0, u1, v1
};

UiAtlas make_ui_atlas();

} // namespace engine::render
