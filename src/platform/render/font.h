// src/platform/render/font.h
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/json/result.h"
#include "platform/render/frame.h"

namespace engine::render {

// Decodes UTF-8; each malformed byte becomes U+FFFD, so bad text still draws.
std::u32string decode_utf8(std::string_view text);

// One glyph's place on screen and in the atlas.
struct GlyphQuad {
    glm::vec4 rect; // x, y, w, h px, origin top-left
    glm::vec4 uv; // u0, v0, u1, v1 in the atlas, v down
};

// A TrueType font baked once into a one-channel glyph atlas (Latin-1 and a
// few typographic marks), scaled when drawn. Plain data: the renderer makes
// the texture from it.
class Font {
public:
    // bake_px: the atlas's glyph size; text drawn much larger looks soft.
    static Result<Font> load(const std::filesystem::path& ttf, float bake_px = 48.0f);

    // Width of the widest line and height of all lines, in pixels.
    glm::vec2 measure(std::string_view utf8, float size_px) const;

    // Glyph quads of a label laid out within its rect (see UiText).
    std::vector<GlyphQuad> layout(const UiText& text) const;

    glm::ivec2 atlas_size() const { return m_atlas_size; }
    const std::vector<std::uint8_t>& atlas() const { return m_atlas; } // rows top to bottom

private:
    struct Glyph {
        std::uint16_t x0, y0, x1, y1; // atlas texels
        float xoff, yoff, xoff2, yoff2; // offsets from the pen at bake size
        float advance;
    };

    Font() = default;
    const Glyph* find(char32_t c) const;
    float line_width(std::u32string_view line, float scale) const;

    float m_bake_px = 48.0f;
    float m_ascent = 0.0f; // at bake size, from the line's top to the baseline
    float m_line_height = 0.0f;
    glm::ivec2 m_atlas_size { 0, 0 };
    std::vector<std::uint8_t> m_atlas;
    std::vector<char32_t> m_codepoints; // sorted, parallel to m_glyphs
    std::vector<Glyph> m_glyphs;
};

} // namespace engine::render
