// src/platform/render/image.h
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/json/result.h"

namespace engine::render {

// RGBA8 pixels, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at column x, row y (0, 0 is the top left); must be inside.
    glm::u8vec4 at(int x, int y) const;
};

Result<void> write_png(const Image& image, const std::filesystem::path& file);
// Any PNG, converted to RGBA8.
Result<Image> read_png(const std::filesystem::path& file);

} // namespace engine::render
