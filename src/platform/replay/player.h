// src/platform/replay/player.h
#pragma once

#include <functional>
#include <string>

#include "platform/automation/automation.h"
#include "platform/replay/record.h"

namespace engine::replay {

struct Verdict {
    bool same = false; // every checkpoint and script error as recorded
    long long frames = 0; // frames run
    long long first_difference = 0; // the frame after which the state first differed; 0 if none
    std::string report; // one paragraph for the log
};

// Plays a record into a world built from its header (the caller composes
// the game with the recorded options, store and content): before each frame
// its requests go through the protocol, its time scale and input are set,
// then run_frame(dt) runs it. After each frame the script errors, and at
// each checkpoint the state hash and game time, are compared with the
// record's; the first difference ends the replay. A record without an end
// mark (the run was cut short) plays on for one more second of frames, so
// whatever stopped it happens again.
Verdict play(const Record& record, World& world, automation::Protocol& protocol,
    const std::function<void(double real_dt)>& run_frame);

} // namespace engine::replay
