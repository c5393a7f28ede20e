// src/platform/audio/clip_library.h
#pragma once

#include "platform/audio/clip.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {

// The game's sounds by name. All of them are synthesized at start-up (no
// sound files ship): "click", "crash", "explosion", "selected",
// "voice_female", "voice_male", and the loops "engine", "opponent_search",
// "music_1" .. "music_4".
class ClipLibrary {
public:
    // An empty library.
    ClipLibrary() = default;

    // Every clip above; deterministic (same samples on every run), a few
    // tens of milliseconds in a release build.
    static ClipLibrary synthesize();

    // Adds a clip, replacing one of the same name; an empty pointer is ignored.
    void add(std::shared_ptr<const Clip> clip);

    // Empty / nullptr when no clip has that name.
    const Clip* find(std::string_view name) const;
    std::shared_ptr<const Clip> get(std::string_view name) const;

    // Sorted by name.
    std::vector<std::string> names() const;
    std::size_t size() const { return m_clips.size(); }

private:
    std::map<std::string, std::shared_ptr<const Clip>, std::less<>> m_clips;
};

} // namespace engine::audio
