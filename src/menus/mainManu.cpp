#include "menus/mainManu.h"

#include "state/GameManager1.h"
#include "state/GameManger.h"
#include "state/prefs.h"

namespace game {
namespace {
void create_int(engine::World& world, const char* key, int value)
{
    if (!prefs::has_key(world, key))
        prefs::set_int(world, key, value);
}
} // namespace

void mainManu::reflect(engine::ClassBuilder<mainManu>& c)
{
    c.operation("setPlayerprefs", &mainManu::setPlayerprefs);
}

void mainManu::setPlayerprefs()
{
    create_int(world(), "coins", 300);
    create_int(world(), "mode", 1);
    create_int(world(), "race_level", 1);
    create_int(world(), "controls", 1);
    create_int(world(), "airstrike", 20);
    if (!prefs::has_key(world(), "gun_no")) {
        prefs::set_int(world(), "gun_no", 1);
        GameManger::gun_no = 1;
    }
    for (const char* key : { "unlock_level", "snowunlock_level", "Parking_level", "Parking_level_mode2" }) {
        if (!prefs::has_key(world(), key)) {
            prefs::set_int(world(), key, 1);
            GameManager1::level_no = 1;
        }
    }
    if (prefs::has_key(world(), "Sound")) {
        GameManager1::sound_value = prefs::get_float(world(), "Sound");
    } else {
        GameManager1::sound_value = 1.0f;
        prefs::set_float(world(), "Sound", 1.0f);
        GameManager1::is_sound_playing = true;
    }
    if (prefs::has_key(world(), "Music")) {
        GameManager1::music_value = prefs::get_float(world(), "Music");
    } else {
        GameManager1::music_value = 1.0f;
        prefs::set_float(world(), "Music", 1.0f);
    }
}

} // namespace game
