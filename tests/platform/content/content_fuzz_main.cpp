// content_fuzz: seeded mutations of the game's content, each set run through
// the loader and validate. Passes when nothing crashes or hangs and every
// rejected set's errors start "<file>.json:<line>:".
//   content_fuzz [--seed N] [--count N] [--case K] [--content DIR] [--work DIR]
// A crash or hang names its case; --case K replays that one alone and leaves
// its files in the work folder.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "app/app.h"
#include "content_fuzz.h"
#include "platform/core/log.h"

namespace {

// What a signal handler may print: set before each case.
char g_current[160] = "before the first case";

// Only async-signal-safe calls: write and strlen.
void write_current(const char* what)
{
    // strlen finds the end of g_current by its terminator, which the initial text has and snprintf
    // always writes.
    const char* parts[] = { "content_fuzz: ", what, " in ", g_current, "\n" };
    for (const char* p : parts)
        (void)!::write(STDERR_FILENO, p, std::strlen(p));
}

extern "C" void on_alarm(int)
{
    // _exit skips destructors and exit handlers, which must not run from a signal handler. The
    // work folder is therefore left as the hanging case wrote it.
    write_current("HANG");
    ::_exit(3);
}

extern "C" void on_crash(int sig)
{
    write_current(sig == SIGABRT ? "CRASH (abort)" : "CRASH (signal)");
    ::_exit(4);
}

} // namespace

// Returns 0 when every error names its line, 1 when some do not and 2 when there is no content to
// mutate; the signal handlers end the process with 3 or 4.
int main(int argc, char** argv)
{
    CLI::App cli { "Seeded mutations of the content, each run through the loader and validate",
        "content_fuzz" };
    std::uint64_t seed = 1;
    std::uint64_t count = 300;
    // Signed so that a negative value can mean that no single case was asked for.
    std::int64_t only = -1;
    unsigned timeout = 10;
    std::filesystem::path content = DA_CONTENT_DIR;
    std::filesystem::path work = std::filesystem::temp_directory_path() / "content_fuzz";
    cli.add_option("--seed", seed, "Seed of the run");
    cli.add_option("--count", count, "Mutated content sets to check");
    cli.add_option("--case", only, "Run this case alone and keep its files");
    cli.add_option("--timeout", timeout, "Seconds one case may take before it counts as a hang");
    cli.add_option("--content", content, "Content folder to mutate");
    cli.add_option("--work", work, "Folder the mutated sets are written to (replaced)");
    // Returns from main by itself on a bad option or --help, before any folder is touched.
    CLI11_PARSE(cli, argc, argv);

    app::register_all_classes();
    engine::log::set_stderr_level(spdlog::level::off);
    std::signal(SIGALRM, on_alarm);
    for (int sig : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT })
        std::signal(sig, on_crash);

    const content_fuzz::FileSet original = content_fuzz::read_content(content);
    if (original.empty()) {
        std::fprintf(stderr, "content_fuzz: no .json files in %s\n", content.c_str());
        return 2;
    }
    std::error_code ec;
    // The folder must start out empty to match the empty on_disk, so that the first check writes
    // the whole set and no stale file is loaded with it.
    std::filesystem::remove_all(work, ec);
    content_fuzz::FileSet on_disk;

    std::uint64_t accepted = 0, rejected = 0, unnamed_sets = 0;
    // With --case 7 the loop runs from 7 to 8 and --count plays no part, so a case past the count
    // can be run too.
    const std::uint64_t first = only >= 0 ? static_cast<std::uint64_t>(only) : 0;
    const std::uint64_t last = only >= 0 ? first + 1 : count;
    for (std::uint64_t i = first; i < last; ++i) {
        const std::uint64_t case_seed = content_fuzz::case_seed(seed, i);
        content_fuzz::Rng rng(case_seed);
        // Each case starts again from the unchanged content, so mutations do not pile up and a
        // case depends only on the content, the seed and its index.
        content_fuzz::FileSet files = original;
        const auto mutations = content_fuzz::mutate(files, rng);
        // Filled in before the alarm starts, so the handler for a hang finds the complete text.
        std::snprintf(g_current, sizeof g_current, "case %llu of seed %llu (replay: --seed %llu --case %llu)",
            static_cast<unsigned long long>(i), static_cast<unsigned long long>(seed),
            static_cast<unsigned long long>(seed), static_cast<unsigned long long>(i));
        ::alarm(timeout);
        const auto result = content_fuzz::check(files, work, on_disk);
        ::alarm(0);
        if (result.accepted)
            ++accepted;
        else
            ++rejected;
        // A single replayed case is reported even when nothing is wrong with it; in a full run
        // only sets with unnamed errors are.
        if (!result.unnamed.empty() || only >= 0) {
            if (!result.unnamed.empty())
                ++unnamed_sets;
            std::fprintf(stderr, "content_fuzz: %s:%s\n", g_current,
                result.unnamed.empty() ? (result.accepted ? " accepted" : " rejected, every error located")
                                       : " errors without file:line:");
            for (const auto& m : mutations)
                std::fprintf(stderr, "  mutation: %s: %s\n", m.file.c_str(), m.what.c_str());
            for (std::size_t k = 0; k < result.unnamed.size() && k < 5; ++k)
                std::fprintf(stderr, "  error: %s\n", result.unnamed[k].c_str());
        }
    }
    // Skipped for a single case, whose files are wanted afterwards.
    if (only < 0)
        std::filesystem::remove_all(work, ec);
    // The zeros can be fixed text: a caught crash or a hang ends the process before this line.
    std::fprintf(stderr,
        "content_fuzz: seed %llu, %llu sets: %llu rejected, %llu still valid, %llu with errors not naming "
        "file:line; 0 crashes, 0 hangs\n",
        static_cast<unsigned long long>(seed), static_cast<unsigned long long>(last - first),
        static_cast<unsigned long long>(rejected), static_cast<unsigned long long>(accepted),
        static_cast<unsigned long long>(unnamed_sets));
    // Sets that still validate do not count against the run, since a mutation may well leave valid
    // content.
    return unnamed_sets == 0 ? 0 : 1;
}
