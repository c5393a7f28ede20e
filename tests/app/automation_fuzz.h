// tests/app/automation_fuzz.h
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/automation/automation.h"

namespace automation_fuzz {

struct Options {
    std::uint64_t seed = 1;
    int lines = 300;
    // Called with each request line before it is answered, to find the line
    // that brings the game down.
    std::function<void(int number, const std::string& line)> trace;
};

struct Scene {
    int index;
    std::string name;
};

struct Report {
    int lines = 0;
    int accepted = 0; // answered ok
    int invalid = 0; // lines the generator knew to be invalid (all must be refused)
    int store_checks = 0; // store answers compared with the generator's model
    long long frames = 0; // game frames the accepted steps and advances ran
    // Each: the line's number, what is wrong, the request and the answer.
    std::vector<std::string> failures;
};

// Sends seeded request lines to the game's protocol: valid ops with random,
// malformed, wrong-typed and out-of-range fields, garbage lines, deep
// nesting, huge numbers and unicode. Checks that every line gets one JSON
// answer with an "ok" field, that no line known to be invalid is accepted,
// that valid requests which cannot fail are accepted, and that the store
// holds exactly what the accepted writes put there (keys under "fuzz.").
// Frame counts, seconds and time scales stay small so a run is quick; the
// same seed sends the same lines to the same game.
Report run(engine::automation::Protocol& protocol, const std::vector<Scene>& scenes, const Options& options);

} // namespace automation_fuzz
