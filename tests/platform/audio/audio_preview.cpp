// Writes every synthesized clip, and a short scene mixed through the Mixer
// (an engine revving over music, with one-shots), as 16-bit WAV files for
// listening and for checking with sox. Usage: audio_preview OUT_DIR

#include "platform/audio/clip_library.h"
#include "platform/audio/mixer.h"
#include "platform/core/log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace {

// WAV stores numbers with the low byte first. Shifting the bytes out one by one gives that order
// whatever the byte order of the machine.
void put_u32(std::ofstream& f, std::uint32_t v)
{
    const char b[4] = { static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
        static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff) };
    f.write(b, 4);
}

void put_u16(std::ofstream& f, std::uint16_t v)
{
    const char b[2] = { static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff) };
    f.write(b, 2);
}

// Samples of several channels must already be interleaved; channels affects just the header, not
// the order of writing.
bool write_wav(const std::filesystem::path& path, std::span<const float> samples, std::uint16_t channels)
{
    std::ofstream f(path, std::ios::binary);
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    const std::uint32_t rate = engine::audio::Clip::sample_rate;
    f.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 4 for "WAVE", 8 + 16 for the format
    // chunk and 8 for the data chunk's header make 36, plus the samples.
    put_u32(f, 36 + data_bytes);
    f.write("WAVEfmt ", 8);
    put_u32(f, 16);
    put_u16(f, 1); // PCM
    put_u16(f, channels);
    put_u32(f, rate);
    // Bytes per second, then bytes per frame: stereo at 44100 gives 176400 and 4.
    put_u32(f, rate * channels * 2);
    put_u16(f, static_cast<std::uint16_t>(channels * 2));
    put_u16(f, 16);
    f.write("data", 4);
    put_u32(f, data_bytes);
    for (float s : samples) {
        // Clamped before scaling, so that the result fits 16 bits: 1.0 becomes 32767, and a louder
        // 1.5 does too instead of wrapping round to a negative value.
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        put_u16(f, static_cast<std::uint16_t>(v));
    }
    // A stream's error state stays set, so a file that could not be opened also comes out as false
    // here.
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char** argv)
{
    auto log = engine::log::get("audio");
    if (argc != 2) {
        log->error("usage: audio_preview OUT_DIR");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // With an error code this does not throw; a folder that could not be made shows up as a failed
    // write below.
    std::filesystem::create_directories(dir, ec);

    const auto lib = engine::audio::ClipLibrary::synthesize();
    for (const auto& name : lib.names())
        if (!write_wav(dir / (name + ".wav"), lib.find(name)->samples(), 1)) {
            log->error("cannot write {}", (dir / (name + ".wav")).string());
            return 1;
        }

    // Eight seconds: music under an engine revving from idle to high and
    // back, a click, a chime, a crash and an explosion on top.
    engine::audio::Mixer mixer;
    mixer.play(lib.get("music_1"), 0.45f, 1.0f, true);
    const auto engine_voice = mixer.play(lib.get("engine"), 0.6f, 0.6f, true);
    constexpr int block = 1024;
    // Whole blocks only: 8 * 44100 / 1024 is 344 after rounding down, a little under eight
    // seconds.
    const int blocks = 8 * engine::audio::Clip::sample_rate / block;
    std::vector<float> out(static_cast<std::size_t>(blocks) * block * 2);
    for (int b = 0; b < blocks; ++b) {
        const double t = static_cast<double>(b) * block / engine::audio::Clip::sample_rate;
        // Half a sine wave over the eight seconds: the pitch goes from 0.6 up to 2.2 at four
        // seconds and back. It is set once per block, about every 23 ms.
        mixer.set_pitch(engine_voice, static_cast<float>(0.6 + 1.6 * std::sin(3.14159265 * t / 8.0)));
        // Block numbers serve as the clock: 20 is about 0.46 s, 60 is 1.4 s, 150 is 3.5 s and 250
        // is 5.8 s.
        if (b == 20)
            mixer.play_one_shot(lib.get("click"), 0.8f);
        if (b == 60)
            mixer.play_one_shot(lib.get("selected"), 0.8f);
        if (b == 150)
            mixer.play_one_shot(lib.get("crash"), 1.0f);
        if (b == 250)
            mixer.play_one_shot(lib.get("explosion"), 1.0f);
        // A frame is two floats, left and right, hence the factor 2 in the offset as in the
        // buffer's size.
        mixer.mix(out.data() + static_cast<std::size_t>(b) * block * 2, block);
    }
    if (!write_wav(dir / "scene_mix.wav", out, 2)) {
        log->error("cannot write scene_mix.wav");
        return 1;
    }
    log->info("wrote {} clips and scene_mix.wav to {}", lib.size(), dir.string());
    return 0;
}
