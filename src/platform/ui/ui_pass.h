// src/platform/ui/ui_pass.h
#pragma once

#include <glm/vec2.hpp>

#include "platform/core/world.h"
#include "platform/render/frame.h"

namespace engine::ui {

struct DrawFonts {
    int regular = 0; // render font indices for UiText::font
    int bold = 0;
};

// Appends the UI of every active canvas to a frame, laid out for the
// drawable (pixels): for each object in drawing order its Image, then its
// Text. A Button tints the Image and Text on its own object.
void draw_ui(const World& world, render::Frame& frame, glm::ivec2 drawable, const DrawFonts& fonts = {});

} // namespace engine::ui
