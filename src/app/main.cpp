// The drivingacademy executable: the game, its headless runner and the
// content tools.
#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/app.h"
#include "platform/core/log.h"
#include "platform/services/analytics.h"
#include "platform/store/data_dir.h"

#ifndef DA_VERSION
// Turns the command line into an app::Options and picks one of three jobs: check a content folder,
// print the analytics report, or run the game. Defaults go into the options first, parsing
// overwrites them, and only then are the values that need converting copied across. The two
// subcommands return before an App is created. The process exit code is the result of the chosen
// job, with 1 for a failure reported here.
#define DA_VERSION "0.0.0"
#endif

namespace {

// The environment variable wins over the path compiled in. A variable that is set but blank counts
// as unset, so it can't yield an empty path. The --content option later overrides either one.
std::filesystem::path default_content_dir()
{
    if (const char* env = std::getenv("DRIVINGACADEMY_CONTENT"); env && *env)
        return env;
    return DA_CONTENT_DIR;
}

// Gives exit code 0 when every check passes and 1 when the folder can't be opened or has errors.
// It needs no App: main returns its result directly.
int validate(const std::filesystem::path& content_dir)
{
    // Normally part of setting up the game; here no App exists, so the classes are registered by
    // hand before the content is opened.
    app::register_all_classes();
    auto lib = engine::content::ContentLibrary::open(content_dir);
    if (!lib) {
        std::fprintf(stderr, "validate: %s\n", lib.error().message.c_str());
        return 1;
    }
    // Problems come back as a list instead of stopping at the first, so one run prints them all.
    // The summary line follows even when the list is empty.
    const auto errors = lib->validate_all();
    for (const auto& e : errors)
        std::fprintf(stderr, "%s\n", e.c_str());
    std::fprintf(stderr, "validate: %zu scene(s) in the build table, %s\n", lib->build_table().size(),
        errors.empty() ? "all content is valid" : "content has errors");
    return errors.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App cli {
        "Driving Academy: drive a bus or a car through the academy's levels, race, and collect vehicles.",
        "drivingacademy"
    };
    cli.set_version_flag("--version", std::string("drivingacademy ") + DA_VERSION);
    app::Options opt;
    // Set before the options are declared, so a --content on the command line replaces it and its
    // absence leaves it standing.
    opt.content_dir = default_content_dir();
    std::string data_dir;
    cli.add_flag("--headless", opt.headless, "Run without a window (no drawing, no audio device)");
    cli.add_flag("--automation", opt.automation,
        "Take JSON requests on stdin, one per line, and answer on stdout (see docs/automation.md)");
    // Checks run only on values given on the command line, so a default is not tested against its
    // range.
    cli.add_option("--frame-time", opt.frame_time, "Fixed real frame time in seconds for headless runs")
        ->check(CLI::Range(0.001, 1.0 / 3.0));
    cli.add_option("--seed", opt.seed, "Seed of the engine's random numbers");
    cli.add_option("--scene", opt.scene, "Start in this scene (name or build index) instead of index 0");
    cli.add_option("--data-dir", data_dir,
        "Where progress and logs are kept (default: XDG data dir; env DRIVINGACADEMY_DATA_DIR)");
    cli.add_option("--content", opt.content_dir, "The content folder")->check(CLI::ExistingDirectory);
    // The list matters: spdlog's from_str answers "off" for a name it doesn't know, so a typo that
    // got through would silence the log.
    cli.add_option("--log-level", opt.log_level, "trace, debug, info, warn, error or off")
        ->check(CLI::IsMember({ "trace", "debug", "info", "warn", "error", "off" }));
    cli.add_option("--frames", opt.frames, "Headless: stop after this many frames");
    cli.add_option("--seconds", opt.seconds, "Headless: stop after this many seconds of game loop");
    cli.add_flag(
        "--unthrottled", opt.unthrottled, "Headless: run frames back to back instead of in real time");
    cli.add_flag("--fullscreen", opt.fullscreen, "Start in desktop fullscreen (F11 toggles)");
    cli.add_option("--width", opt.width, "Window width in window units")->check(CLI::Range(160, 16384));
    cli.add_option("--height", opt.height, "Window height in window units")->check(CLI::Range(120, 16384));
    // The field's default of 0 lies outside this range on purpose: it means the renderer chooses,
    // and it stays in place when the option is not given.
    cli.add_option("--render-scale", opt.render_scale,
           "Draw the 3D scene at this fraction of the window's resolution, 0.25 to 1 (default: 1; 0.5 on "
           "software GL above 400,000 pixels)")
        ->check(CLI::Range(0.25f, 1.0f));
    cli.add_option("--antialias", opt.antialias, "Edge smoothing of the 3D: auto, off, fxaa or msaa")
        ->check(CLI::IsMember({ "auto", "off", "fxaa", "msaa" }));
    cli.add_option("--shadows", opt.shadows, "The sun's shadows: auto (blobs on software GL), map or blobs")
        ->check(CLI::IsMember({ "auto", "map", "blobs" }));
    cli.add_option("--screen-keyboard", opt.screen_keyboard,
           "The on-screen keyboard for text fields: auto (a phone's browser), on (touch screens without "
           "keys) or off")
        ->check(CLI::IsMember({ "auto", "on", "off" }));
    bool no_vsync = false;
    cli.add_flag("--no-vsync", no_vsync, "Present frames as fast as they are drawn (benchmarks)");
    // Collected as two strings because the pair mixes a number with a file name; the number is
    // converted after parsing. With expected(2) the vector holds either nothing or both values.
    std::vector<std::string> screenshot_after;
    cli.add_option("--screenshot-after", screenshot_after,
           "SECONDS FILE: write a PNG of the window after that much real time")
        ->expected(2);

    // The flags are negative while the option fields are positive and start out true, so they are
    // parsed into locals and inverted after parsing.
    bool no_ads = false, no_analytics = false, no_remote = false;
    cli.add_flag("--no-ads", no_ads, "Switch the advertising service off");
    cli.add_flag("--no-analytics", no_analytics, "Switch the analytics service off");
    cli.add_flag("--no-remote-config", no_remote, "Switch remote configuration off (every key reads false)");
    cli.add_option("--remote-config", opt.remote_config_file,
           "A remote-configuration JSON file read over the defaults")
        ->check(CLI::ExistingFile);
    cli.add_option(
           "--interstitial-pacing", opt.interstitial_pacing, "Real seconds between interstitial adverts")
        ->check(CLI::NonNegativeNumber);

    cli.add_option("--record", opt.record_file,
        "Write this run's replay record here (default: last-run.replay in the data dir)");
    cli.add_option("--replay", opt.replay_file,
           "Run a replay record headless and compare its state; exit 2 at the first difference")
        ->check(CLI::ExistingFile);

    auto* report_cmd
        = cli.add_subcommand("report", "Print the level funnel per mode from the stored analytics events");
    // Lets options of the main program follow the subcommand's name, as in "report --data-dir
    // DIR"; otherwise they would be rejected there.
    report_cmd->fallthrough();

    auto* validate_cmd
        = cli.add_subcommand("validate", "Check every scene and template in the content folder");
    std::filesystem::path validate_dir = opt.content_dir;
    validate_cmd->add_option("dir", validate_dir, "Content folder (default: the game's)");

    // The macro returns from main on a parse error, and also after --help or --version, so nothing
    // below runs in those cases.
    CLI11_PARSE(cli, argc, argv);

    engine::log::set_level(spdlog::level::from_str(opt.log_level));
    // Left unset when no folder was named, which tells resolve_data_dir to choose. This has to
    // come before the report branch, which reads opt.data_dir.
    if (!data_dir.empty())
        opt.data_dir = data_dir;

    opt.vsync = !no_vsync;
    opt.adverts = !no_ads;
    opt.analytics = !no_analytics;
    opt.remote_config = !no_remote;

    if (*validate_cmd)
        return validate(validate_dir);
    if (*report_cmd) {
        const auto db = engine::store::progress_file(engine::store::resolve_data_dir(opt.data_dir));
        auto text = engine::services::analytics_report(db);
        if (!text) {
            std::fprintf(stderr, "report: %s\n", text.error().message.c_str());
            return 1;
        }
        // Written by length and to stdout, while errors go to stderr, so the report can be piped
        // on its own.
        std::fwrite(text->data(), 1, text->size(), stdout);
        return 0;
    }

    if (!screenshot_after.empty()) {
        // std::stod throws for text that isn't a number and for one out of range; both exceptions
        // derive from std::exception and end the run with code 1.
        try {
            opt.screenshot_after = std::stod(screenshot_after[0]);
        } catch (const std::exception&) {
            std::fprintf(
                stderr, "--screenshot-after: '%s' is not a number of seconds\n", screenshot_after[0].c_str());
            return 1;
        }
        opt.screenshot_file = screenshot_after[1];
    }
    // The variable hides the namespace from here on. The initializer still compiles because a name
    // before "::" is looked up among namespaces and types only.
    auto app = app::App::create(opt);
    if (!app) {
        engine::log::get("app")->critical("{}", app.error().message);
        return 1;
    }
    // The App is destroyed after run has produced the exit code, as main's locals go out of scope.
    return (*app)->run();
}
