// The automation fuzz, run long: automation_fuzz [--seed N] [--lines N]
// [--scene NAME] [--trace]. Prints what it found; exits 1 if anything.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "app/app.h"
#include "automation_fuzz.h"
#include "platform/core/log.h"

// Builds a headless game from the command line, hands its protocol and a copy of its build table
// to the fuzz run, then prints each failure followed by one summary line. The exit code tells the
// outcomes apart: 0 when nothing failed, 1 when the run recorded failures, 2 when the arguments
// were not understood or the game could not be created.
int main(int argc, char** argv)
{
    automation_fuzz::Options options;
    options.lines = 5000;
    std::string scene = "splash";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A flag given last without its value matches none of the value branches and ends in the
        // usage message: "--lines" alone exits 2 and never reads past the end of argv.
        const bool has_value = i + 1 < argc;
        if (arg == "--seed" && has_value)
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--lines" && has_value)
            options.lines = std::atoi(argv[++i]);
        else if (arg == "--scene" && has_value)
            scene = argv[++i];
        else if (arg == "--trace")
            // To stderr, unbuffered: the last line shown is the one that crashed.
            options.trace = [](int n, const std::string& line) { fmt::print(stderr, "{}: {}\n", n, line); };
        else {
            fmt::print(stderr, "usage: automation_fuzz [--seed N] [--lines N] [--scene NAME] [--trace]\n");
            return 2;
        }
    }
    engine::log::set_stderr_level(spdlog::level::off);
    app::Options o;
    o.headless = true;
    o.memory_store = true;
    o.content_dir = DA_CONTENT_DIR;
    // The game and the line generator share one seed, so repeating a run takes the same --seed,
    // --lines and --scene.
    o.seed = options.seed;
    o.scene = scene;
    auto game = app::App::create(o);
    if (!game) {
        fmt::print(stderr, "automation_fuzz: {}\n", game.error().message);
        return 2;
    }
    std::vector<automation_fuzz::Scene> scenes;
    for (const auto& e : (*game)->world().build_table())
        scenes.push_back({ e.index, e.name });
    const auto report = automation_fuzz::run((*game)->protocol(), scenes, options);
    for (const auto& f : report.failures)
        fmt::print("{}\n", f);
    fmt::print("seed {}, scene {}: {} lines, {} accepted, {} known invalid, {} store checks, {} frames run, "
               "{} failures\n",
        options.seed, scene, report.lines, report.accepted, report.invalid, report.store_checks,
        report.frames, report.failures.size());
    return report.failures.empty() ? 0 : 1;
}
