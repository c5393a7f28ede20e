// Checks a render_smoke PNG: right size, not blank, the panel's colour at the
// panel, and text pixels inside it. Usage: render_smoke_check FILE.png
#include <cmath>
#include <cstdlib>
#include <set>

#include "platform/core/log.h"
#include "platform/render/image.h"
#include "smoke_scene.h"

using engine::render::Image;

namespace {

// Compares red, green and blue separately and ignores alpha. A wanted 0.5 becomes lround(127.5) =
// 128, so a tolerance of 6 accepts 122 to 134.
bool near(glm::u8vec4 px, glm::vec4 want, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(static_cast<int>(px[i]) - static_cast<int>(std::lround(want[i] * 255.0f))) > tolerance)
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    auto log = engine::log::get("smoke");
    if (argc < 2) {
        log->error("usage: render_smoke_check FILE.png");
        return 2;
    }
    auto img = engine::render::read_png(argv[1]);
    if (!img) {
        log->error("{}", img.error().message);
        return 1;
    }
    int failures = 0;
    // Only counts and logs, so one run reports every content failure; the exit code is decided at
    // the end.
    const auto check = [&](bool ok, const std::string& what) {
        if (!ok) {
            log->error("smoke check failed: {}", what);
            ++failures;
        }
    };
    // The size is settled before anything else because the later probes use fixed coordinates,
    // which could fall outside a smaller image.
    check(img->width == smoke::k_width && img->height == smoke::k_height,
        fmt::format("size {}x{}", img->width, img->height));
    if (failures)
        return 1;

    // Not blank: many distinct colours, none covering nearly everything.
    std::set<unsigned> colours;
    std::size_t most = 0;
    {
        // Four bits per channel make a 12-bit key, hence 4096 counters. Colour (200, 100, 50)
        // gives 12, 6 and 3, key 3171, and close shades share a bucket.
        std::vector<std::size_t> counts(1u << 12, 0);
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x) {
                const auto p = img->at(x, y);
                const unsigned key = (p.r >> 4u) << 8u | (p.g >> 4u) << 4u | (p.b >> 4u);
                colours.insert(key);
                most = std::max(most, ++counts[key]);
            }
    }
    const std::size_t total = static_cast<std::size_t>(img->width) * static_cast<std::size_t>(img->height);
    check(colours.size() >= 64, fmt::format("only {} distinct colours", colours.size()));
    // Integer form of most / total < 0.6; a 1280x720 image fails from 552960 pixels of one colour.
    check(most * 10 < total * 6, "one colour covers more than 60% of the image");

    const auto probe = img->at(smoke::k_panel_probe_x, smoke::k_panel_probe_y);
    check(near(probe, smoke::k_panel_color, 6),
        fmt::format("panel pixel is {},{},{}", probe.r, probe.g, probe.b));

    // The rectangle holds x, y, width and height, so r.z and r.w are sizes. Glyph edges blended
    // with the panel mostly miss the tolerance, so the count reflects solid strokes.
    int text_pixels = 0;
    const glm::vec4 r = smoke::k_panel_rect;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.w); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.z); ++x)
            text_pixels += near(img->at(x, y), smoke::k_text_color, 24) ? 1 : 0;
    check(text_pixels > 1500, fmt::format("{} text pixels in the panel", text_pixels));

    // The radial dial: 70% filled clockwise from the top, so its right side
    // (3 o'clock) is orange and its upper left (10:30) is not.
    const glm::vec4 d = smoke::k_dial_rect;
    // Both samples must lie inside the disc. On a dial 140 px across, 22 px in from the corner is
    // 48 px from the centre on each axis, about 67.9 px out and just within a 70 px radius.
    const auto right = img->at(static_cast<int>(d.x + d.z - 8), static_cast<int>(d.y + d.w / 2));
    const auto upper_left = img->at(static_cast<int>(d.x + 22), static_cast<int>(d.y + 22));
    check(right.r > 200 && right.g > 100 && right.b < 60, "dial's filled side is not orange");
    check(!(upper_left.r > 200 && upper_left.b < 60), "dial's empty side is orange");

    if (failures)
        return 1;
    log->info("smoke check passed: {} colours, {} text pixels", colours.size(), text_pixels);
    return 0;
}
