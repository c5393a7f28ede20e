/*
 * Bakes a TrueType file into a one-channel atlas with a table of glyph metrics, and turns UTF-8
 * labels into textured quads from it. Font::load does the costly work once; afterwards measure and
 * layout just read its tables. Both take the same path: decode the bytes to code points, split at
 * newlines, then add up glyph advances scaled from bake size to the wanted size. Sharing
 * line_width and the scale formula is what keeps measured and drawn text in agreement. The quads
 * carry pixel rects and atlas coordinates; colour and rotation are not applied here.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

namespace engine::render {

// The lead byte gives the sequence length and its top bits, then each continuation byte adds six
// more. The bullet E2 80 A2 starts with c = 2 and extra = 2, becomes 128 after 80, and 128 * 64 +
// 0x22 = 0x2022 after A2.
std::u32string decode_utf8(std::string_view text)
{
    std::u32string out;
    // A code point takes at least one byte and a bad byte yields one U+FFFD, so the byte count is
    // an upper bound on the output.
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = byte(i);
        int extra = 0;
        char32_t c = 0;
        char32_t min = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Checked before any continuation byte is read, so a sequence cut off by the end of the
        // text cannot index past it: with 2 bytes left and extra = 2, the test is 2 < 2 and fails.
        bool ok = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cb = byte(i + static_cast<std::size_t>(k));
            if ((cb & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cb & 0x3F);
        }
        // min rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogates and values past
        // U+10FFFF are refused too. Just the lead byte is skipped, so decoding resumes at the very
        // next byte and a good character after a broken sequence survives; C0 80 therefore gives
        // two U+FFFD.
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

namespace {

// The code points first to first + count - 1. It serves both for the wanted ranges and for the
// runs the font really has.
struct Range {
    int first;
    int count;
};

// Latin-1 plus the punctuation labels tend to use (dashes, quotes, bullet,
// ellipsis, euro) and the replacement character.
constexpr std::array<Range, 6> k_ranges { { { 32, 95 }, { 160, 96 }, { 0x2013, 2 }, { 0x2018, 16 },
    { 0x2026, 1 }, { 0xFFFD, 1 } } };

} // namespace

// Works in stages: read the file, collect the runs of glyphs present, pack them into a large
// enough atlas, then copy the metrics into the font's own tables. The file's bytes must stay alive
// until packing is done; the returned Font keeps no pointer to them.
Result<Font> Font::load(const std::filesystem::path& ttf, float bake_px)
{
    // One read of the whole file: a byte-at-a-time stream copy cost most of
    // the game's start-up.
    std::ifstream in(ttf, std::ios::binary | std::ios::ate);
    if (!in)
        return fail("render: font {} cannot be read; text will not be drawn", ttf.string());
    // The stream was opened at its end, so the position is the file size. A failed query gives -1,
    // which becomes an empty buffer and is reported below as not a TrueType font.
    const std::streamoff size = in.tellg();
    std::vector<unsigned char> data(size > 0 ? static_cast<std::size_t>(size) : 0);
    in.seekg(0);
    if (!data.empty()
        && !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
        data.clear();
    stbtt_fontinfo info;
    // The empty test must come first, because finding the font offset reads the header bytes. A
    // failed read also arrives here, with its buffer cleared.
    if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
        return fail("render: {} is not a TrueType font; text will not be drawn", ttf.string());

    Font f;
    f.m_bake_px = bake_px;
    // This scale maps ascent minus descent to bake_px, so m_line_height comes out as bake_px apart
    // from rounding. Descent is normally negative, hence the subtraction; the font's line gap is
    // not added.
    const float scale = stbtt_ScaleForPixelHeight(&info, bake_px);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    f.m_ascent = static_cast<float>(ascent) * scale;
    f.m_line_height = static_cast<float>(ascent - descent) * scale;

    // Only runs of glyphs the font has: stb_truetype, asked for a missing
    // one, copies another range's glyph by this range's index, past the end
    // of its table.
    std::vector<Range> runs;
    for (const auto& r : k_ranges)
        for (int c = r.first; c < r.first + r.count; ++c) {
            if (stbtt_FindGlyphIndex(&info, c) == 0)
                continue; // the font lacks it: drawn as U+FFFD
            // Extends the last run while code points follow on directly. If a font lacks just 100
            // in 32 to 126, the result is { 32, 68 } and { 101, 26 }.
            if (!runs.empty() && runs.back().first + runs.back().count == c)
                ++runs.back().count;
            else
                runs.push_back({ c, 1 });
        }
    int total = 0;
    for (const auto& r : runs)
        total += r.count;
    // Sized in full before any range points into it; growing it later would leave those pointers
    // dangling.
    std::vector<stbtt_packedchar> packed(static_cast<std::size_t>(total));
    std::vector<stbtt_pack_range> ranges;
    int offset = 0;
    for (const auto& r : runs) {
        stbtt_pack_range pr {};
        pr.font_size = bake_px;
        pr.first_unicode_codepoint_in_range = r.first;
        pr.num_chars = r.count;
        // Each run writes its metrics to its own slice: after a first run of 95 glyphs, the second
        // starts at element 95.
        pr.chardata_for_range = packed.data() + offset;
        ranges.push_back(pr);
        offset += r.count;
    }

    // Grow the atlas until every glyph fits; padding keeps mipmaps clean.
    for (int side = 256; side <= 4096; side *= 2) {
        f.m_atlas_size = { side, side };
        // Every attempt starts with a blank bitmap, so nothing of a smaller, failed attempt
        // remains. There are at most five: 256, 512, 1024, 2048 and 4096.
        f.m_atlas.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
        stbtt_pack_context pc;
        // Stride 0 means tightly packed rows, matching the side * side buffer; 4 is the padding in
        // texels.
        if (!stbtt_PackBegin(&pc, f.m_atlas.data(), side, side, 0, 4, nullptr))
            return fail("render: font {} atlas cannot be allocated", ttf.string());
        // Zero means some glyph did not fit. The metrics written so far are then overwritten by
        // the next, larger attempt.
        const int ok
            = stbtt_PackFontRanges(&pc, data.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
        // Runs before the result is looked at, so the packer's working memory is released on
        // success and failure alike.
        stbtt_PackEnd(&pc);
        if (ok)
            break;
        if (side == 4096)
            return fail("render: font {} does not fit a 4096 px atlas at {} px", ttf.string(), bake_px);
    }

    offset = 0;
    // Walks the runs in the order they were packed, so offset + i finds the right metrics. The two
    // push_backs must stay paired: find uses an index into m_codepoints to read m_glyphs.
    for (const auto& r : runs) {
        for (int i = 0; i < r.count; ++i) {
            const stbtt_packedchar& p = packed[static_cast<std::size_t>(offset + i)];
            f.m_codepoints.push_back(static_cast<char32_t>(r.first + i));
            f.m_glyphs.push_back(
                Glyph { p.x0, p.y0, p.x1, p.y1, p.xoff, p.yoff, p.xoff2, p.yoff2, p.xadvance });
        }
        offset += r.count;
    }
    return f;
}

// Binary search, falling back to the glyph of U+FFFD. That second lookup returns null instead of
// recursing again, so callers must handle null. The pointer refers into m_glyphs and is good as
// long as the font is.
const Font::Glyph* Font::find(char32_t c) const
{
    auto it = std::lower_bound(m_codepoints.begin(), m_codepoints.end(), c);
    if (it == m_codepoints.end() || *it != c) {
        if (c == 0xFFFD)
            return nullptr;
        return find(0xFFFD);
    }
    return &m_glyphs[static_cast<std::size_t>(it - m_codepoints.begin())];
}

// Adds the same advances, without kerning, that layout moves its pen by, and skips null glyphs as
// layout does. If the two differed, centred and right-aligned lines would be off.
float Font::line_width(std::u32string_view line, float scale) const
{
    float w = 0.0f;
    for (char32_t c : line)
        if (const Glyph* g = find(c))
            w += g->advance * scale;
    return w;
}

namespace {

// Returns views into text, so the string must outlive them; callers keep it in a local. There is
// one line more than there are newlines: an empty text gives one empty line, and "a\n" gives two.
std::vector<std::u32string_view> split_lines(const std::u32string& text)
{
    std::vector<std::u32string_view> lines;
    std::u32string_view rest(text);
    for (;;) {
        const auto nl = rest.find(U'\n');
        // Without a newline nl is npos, and substr then takes all that remains.
        lines.push_back(rest.substr(0, nl));
        if (nl == std::u32string_view::npos)
            break;
        rest.remove_prefix(nl + 1);
    }
    return lines;
}

// Works along one axis for both directions. With start 10, box 100 and content 40 the results are
// 10, 40 and 70. A zero box puts the content after, astride or before start; content wider than
// its box overhangs it.
float aligned(Align a, float start, float box, float content)
{
    switch (a) {
    case Align::Start:
        return start;
    case Align::Centre:
        return start + 0.5f * (box - content);
    case Align::End:
        return start + box - content;
    }
    return start;
}

} // namespace

// An empty text still measures one line high, because split_lines returns one empty line for it.
glm::vec2 Font::measure(std::string_view utf8, float size_px) const
{
    const float scale = size_px / m_line_height;
    const std::u32string text = decode_utf8(utf8);
    const auto lines = split_lines(text);
    float w = 0.0f;
    for (auto line : lines)
        w = std::max(w, line_width(line, scale));
    return { w, size_px * static_cast<float>(lines.size()) };
}

std::vector<GlyphQuad> Font::layout(const UiText& t) const
{
    std::vector<GlyphQuad> out;
    if (t.size_px <= 0.0f)
        return out;
    // Glyph metrics are stored at bake size: with a line height of 48, text of 24 px uses a scale
    // of 0.5.
    const float scale = t.size_px / m_line_height;
    const std::u32string text = decode_utf8(t.text);
    const auto lines = split_lines(text);
    const float block_h = t.size_px * static_cast<float>(lines.size());
    // The lines are aligned vertically as one block. Two lines of 24 px centred in a box 100 high
    // start 26 px below its top.
    float top = aligned(t.v_align, t.rect.y, t.rect.w, block_h) + t.position.y;
    const glm::vec2 inv_atlas = 1.0f / glm::vec2(m_atlas_size);
    for (auto line : lines) {
        // Each line is aligned by its own width, so centred lines of different lengths share a
        // middle and not a left edge.
        float pen = aligned(t.h_align, t.rect.x, t.rect.z, line_width(line, scale)) + t.position.x;
        const float baseline = top + m_ascent * scale;
        for (char32_t c : line) {
            const Glyph* g = find(c);
            if (!g)
                continue;
            // A glyph without any atlas area, such as a space, gets no quad but still moves the
            // pen.
            if (g->x1 > g->x0 && g->y1 > g->y0) {
                // y runs downwards and yoff is measured from the baseline, so it is negative for
                // the part of a glyph above the line.
                const glm::vec4 rect { pen + g->xoff * scale, baseline + g->yoff * scale,
                    (g->xoff2 - g->xoff) * scale, (g->yoff2 - g->yoff) * scale };
                const glm::vec4 uv { g->x0 * inv_atlas.x, g->y0 * inv_atlas.y, g->x1 * inv_atlas.x,
                    g->y1 * inv_atlas.y };
                out.push_back({ rect, uv });
            }
            pen += g->advance * scale;
        }
        // size_px equals the scaled line height, so successive lines touch without a gap, and the
        // total matches block_h.
        top += t.size_px;
    }
    return out;
}

} // namespace engine::render
