#include "menus/mainManu.h"

#include "state/GameManager1.h"
#include "state/GameManger.h"
#include "state/prefs.h"

namespace game {
namespace {
void create_int(const char* key, int value)
{
    if (!prefs::has_key(key))
        prefs::set_int(key, value);
}
} // namespace

void mainManu::reflect(engine::ClassBuilder<mainManu>& c)
{
    c.operation("setPlayerprefs", &mainManu::setPlayerprefs);
}

void mainManu::setPlayerprefs()
{
    create_int("coins", 300);
    create_int("mode", 1);
    create_int("race_level", 1);
    create_int("controls", 1);
    create_int("airstrike", 20);
    if (!prefs::has_key("gun_no")) {
        prefs::set_int("gun_no", 1);
        GameManger::gun_no = 1;
    }
    for (const char* key : { "unlock_level", "snowunlock_level", "Parking_level", "Parking_level_mode2" }) {
        if (!prefs::has_key(key)) {
            prefs::set_int(key, 1);
            GameManager1::level_no = 1;
        }
    }
    if (prefs::has_key("Sound")) {
        GameManager1::sound_value = prefs::get_float("Sound");
    } else {
        GameManager1::sound_value = 1.0f;
        prefs::set_float("Sound", 1.0f);
        GameManager1::is_sound_playing = true;
    }
    if (prefs::has_key("Music")) {
        GameManager1::music_value = prefs::get_float("Music");
    } else {
        GameManager1::music_value = 1.0f;
        prefs::set_float("Music", 1.0f);
    }
}

} // namespace game
