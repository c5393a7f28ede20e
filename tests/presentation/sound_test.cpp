// Volume keepers and the click and effect players, through the main menu
// scene and a mixer without a device.
#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "presentation/AudioPause.h"

namespace {

using engine::audio::AudioSource;
using ::testing::IsEmpty;

// One row sets the keeper's two flags, the two stored volumes and the volume that must come out.
// The stored values differ within each row, so a keeper that follows the wrong key gives a wrong
// number.
struct Follow {
    const char* name;
    bool is_music, is_sound;
    std::optional<float> music, sound; // stored; nullopt: missing
    float volume; // expected; the content's is 0.7

    // GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
    // instead of its raw bytes.
    friend void PrintTo(const Follow& c, std::ostream* os) { *os << c.name; }
};

class VolumeKeeper : public game_test::GameWorld, public ::testing::WithParamInterface<Follow> {
protected:
    // The object stays inactive while its source and keeper are set up, so the keeper first runs
    // with its final flags. The 0.7 is the content volume that shows through when neither flag is
    // set.
    AudioSource& kept_source(bool is_music, bool is_sound)
    {
        engine::Object& o = world.create_object("source");
        o.set_active(false);
        auto& s = o.add_component<AudioSource>();
        s.volume = 0.7f;
        s.playOnAwake = false;
        auto& keeper = o.add_component<game::AudioPause>();
        keeper.is_music = is_music;
        keeper.is_sound = is_sound;
        o.set_active(true);
        return s;
    }
};

TEST_P(VolumeKeeper, FollowsTheStoredVolumeFromItsFirstRun)
{
    const Follow& c = GetParam();
    load("mainMenu");
    // Stored after the menu has loaded, so the row's values replace whatever the scene's own
    // set-up wrote for these keys.
    if (c.music) {
        ASSERT_TRUE(store->set_float("Music", *c.music));
    }
    if (c.sound) {
        ASSERT_TRUE(store->set_float("Sound", *c.sound));
    }
    AudioSource& s = kept_source(c.is_music, c.is_sound);
    frames(1);
    EXPECT_FLOAT_EQ(s.volume, c.volume);
}

// With both flags set, Music at 0.4 and Sound at 0.2 give 0.2: Sound wins. With neither, the
// source keeps its 0.7. The silent row stores Music at full, so 0 can only come from Sound.
INSTANTIATE_TEST_SUITE_P(Table, VolumeKeeper,
    ::testing::Values(Follow { "music", true, false, 0.4f, 0.8f, 0.4f },
        Follow { "sound", false, true, 0.4f, 0.8f, 0.8f },
        Follow { "both_follow_sound", true, true, 0.4f, 0.2f, 0.2f },
        Follow { "neither_keeps_content_volume", false, false, 0.4f, 0.2f, 0.7f },
        Follow { "silent_sound", false, true, 1.0f, 0.0f, 0.0f }),
    [](const auto& row) { return std::string(row.param.name); });

// A plain test on the parameterised fixture has no row, so GetParam() must not be called here.
TEST_F(VolumeKeeper, MissingKeyReadsZero)
{
    AudioSource& s = kept_source(true, false); // no scene ran the first-run set-up
    frames(1);
    EXPECT_FLOAT_EQ(s.volume, 0.0f);
}

TEST_F(VolumeKeeper, SceneSourcesFollowAChangeWithinOneFrame)
{
    load("mainMenu");
    frames(1);
    // Two different values show which key each source follows. The frame before this let the
    // keepers run once, so what is tested is a later change and not their first reading.
    ASSERT_TRUE(store->set_float("Music", 0.2f));
    ASSERT_TRUE(store->set_float("Sound", 0.6f));
    frames(1);
    EXPECT_FLOAT_EQ(component<AudioSource>("MenuMusic").volume, 0.2f);
    EXPECT_FLOAT_EQ(component<AudioSource>("Main Camera").volume, 0.6f);
    EXPECT_FLOAT_EQ(component<AudioSource>("SoundPlayer").volume, 0.6f);
}

struct Play {
    const char* name;
    const char* object;
    const char* operation;
    float sound_value;
    std::vector<std::string> buses;
    std::vector<std::string> played;

    friend void PrintTo(const Play& c, std::ostream* os) { *os << c.name; }
};

// The fixture adds nothing of its own; it only joins the game world to the rows of the table.
class EffectPlayers : public game_test::GameWorld, public ::testing::WithParamInterface<Play> { };

TEST_P(EffectPlayers, PlayTheirClipOnce)
{
    const Play& c = GetParam();
    load("mainMenu");
    frames(1);
    // The row's list replaces the scene's own vehicle clips. The sound value below is static and
    // belongs to no scene object, so each row sets it afresh.
    component<game::interactiveSound>("SoundPlayer").buses_sound = engine::List<std::string>(c.buses);
    game::GameManager1::sound_value = c.sound_value;
    // Called for its side effect: it empties the record, so clips played while the menu loaded
    // don't count as the operation's.
    one_shots();
    object(c.object).send(c.operation);
    frames(1);
    EXPECT_EQ(one_shots(), c.played);
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

// Only the camera's click is silenced by a sound value of 0; the same operation on SoundPlayer
// still plays. An empty clip name and an object with no receiver must both give silence without a
// script error.
INSTANTIATE_TEST_SUITE_P(Table, EffectPlayers,
    ::testing::Values(Play { "menu_click", "Main Camera", "Click", 1.0f, {}, { "click" } },
        Play { "menu_click_silent_at_zero", "Main Camera", "Click", 0.0f, {}, {} },
        Play { "level_click_ignores_sound_value", "SoundPlayer", "Click", 0.0f, {}, { "click" } },
        Play { "crash", "SoundPlayer", "crash_play", 1.0f, {}, { "crash" } },
        Play { "female_voice", "SoundPlayer", "play_female", 1.0f, {}, { "voice_female" } },
        Play { "male_voice", "SoundPlayer", "play_male", 1.0f, {}, { "voice_male" } },
        Play { "vehicle_sound", "SoundPlayer", "play_buses", 1.0f, { "engine" }, { "engine" } },
        Play { "empty_vehicle_entry_plays_nothing", "SoundPlayer", "play_buses", 1.0f, { "" }, {} },
        Play { "click_to_object_without_receiver", "MenuMusic", "Click", 1.0f, {}, {} }),
    [](const auto& row) { return std::string(row.param.name); });

// The original player is still in the scene when its copy wakes, so the instance must move to the
// newcomer rather than stay with the first.
TEST_F(EffectPlayers, LastActivatedPlayerAnswersTheInstance)
{
    load("mainMenu");
    engine::Object& copy = world.instantiate(object("SoundPlayer"));
    EXPECT_EQ(&game::interactiveSound::instance->object(), &copy);
}

} // namespace
