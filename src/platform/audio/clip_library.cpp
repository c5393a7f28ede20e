/*
 * Fills a name-to-clip map by running the sound recipes, and answers lookups from it. synthesize
 * passes each recipe's samples through a Clip into add, then logs the totals. Clips are shared and
 * const, so replacing one under the same name leaves earlier holders of a shared_ptr with the old
 * sound.
 */
#include "platform/audio/clip_library.h"

#include "platform/audio/clip_recipes.h"
#include "platform/core/log.h"

#include <chrono>
#include <utility>

namespace engine::audio {

ClipLibrary ClipLibrary::synthesize()
{
    const auto started = std::chrono::steady_clock::now();
    ClipLibrary lib;
    auto make = [&lib](std::string name, std::vector<float> samples) {
        lib.add(std::make_shared<const Clip>(std::move(name), std::move(samples)));
    };
    make("click", recipes::click());
    make("crash", recipes::crash());
    make("explosion", recipes::explosion());
    make("selected", recipes::selected());
    make("voice_female", recipes::voice_female());
    make("voice_male", recipes::voice_male());
    make("engine", recipes::engine_hum());
    make("opponent_search", recipes::opponent_search());
    make("siren", recipes::siren());
    // Recipes count from 0 and names from 1, so music(0) becomes "music_1".
    for (int i = 0; i < 4; ++i)
        make("music_" + std::to_string(i + 1), recipes::music(i));

    double seconds = 0.0;
    for (const auto& [name, clip] : lib.m_clips)
        seconds += clip->duration();
    const auto ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    log::get("audio")->info("synthesized {} clips ({:.1f} s of sound) in {:.0f} ms", lib.size(), seconds, ms);
    return lib;
}

void ClipLibrary::add(std::shared_ptr<const Clip> clip)
{
    if (!clip)
        return;
    std::string name = clip->name();
    m_clips.insert_or_assign(std::move(name), std::move(clip));
}

// The raw pointer owns nothing: it stays valid while the library, or a shared_ptr from get, still
// holds that clip.
const Clip* ClipLibrary::find(std::string_view name) const
{
    // std::less<> in the map lets a string_view be looked up without building a std::string.
    const auto it = m_clips.find(name);
    return it != m_clips.end() ? it->second.get() : nullptr;
}

std::shared_ptr<const Clip> ClipLibrary::get(std::string_view name) const
{
    const auto it = m_clips.find(name);
    return it != m_clips.end() ? it->second : nullptr;
}

std::vector<std::string> ClipLibrary::names() const
{
    std::vector<std::string> out;
    out.reserve(m_clips.size());
    for (const auto& entry : m_clips)
        out.push_back(entry.first);
    return out;
}

} // namespace engine::audio
