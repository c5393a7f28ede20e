// Checks the windowed game's screenshot of the render_test scene: the right
// size, not blank, the red box in the middle, sky at the top and the
// picture-in-picture camera's grass at the bottom right.
// Usage: screenshot_check FILE.png
#include <cstdlib>
#include <set>
#include <string>

#include "platform/core/log.h"
#include "platform/render/image.h"

int main(int argc, char** argv)
{
    auto log = engine::log::get("check");
    if (argc < 2) {
        log->error("usage: screenshot_check FILE.png");
        return 2;
    }
    auto img = engine::render::read_png(argv[1]);
    if (!img) {
        log->error("{}", img.error().message);
        return 1;
    }
    if (img->width != 1280 || img->height != 720) {
        log->error("screenshot is {}x{}, not 1280x720", img->width, img->height);
        return 1;
    }
    int failures = 0;
    const auto check = [&](bool ok, const std::string& what) {
        if (!ok) {
            log->error("screenshot check failed: {}", what);
            ++failures;
        }
    };
    std::set<unsigned> colours;
    for (int y = 0; y < img->height; y += 4)
        for (int x = 0; x < img->width; x += 4) {
            const auto p = img->at(x, y);
            colours.insert(static_cast<unsigned>(p.r) << 16 | static_cast<unsigned>(p.g) << 8 | p.b);
        }
    check(colours.size() > 200, fmt::format("only {} distinct colours: blank?", colours.size()));
    const auto centre = img->at(640, 420);
    check(centre.r > 120 && centre.g < 60 && centre.b < 60, "no red box in the middle");
    const auto sky = img->at(640, 40);
    check(sky.b > 150 && sky.b > sky.r, "no sky at the top");
    const auto pip = img->at(1000, 650);
    check(pip.g > pip.r && pip.g > pip.b, "no grass in the picture-in-picture view");
    return failures ? 1 : 0;
}
