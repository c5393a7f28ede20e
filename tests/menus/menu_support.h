// tests/menus/menu_support.h
#pragma once

#include <string>

#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "platform/services/adverts.h"
#include "platform/ui/button.h"

namespace menu_test {

// The main menu as a player meets it: taps through the automation protocol
// (a press and release where the widget is drawn), full-screen adverts
// closed as the player would once they may close.
class Menu : public game_test::GameWorld {
protected:
    // A returning player: the name was confirmed once, so the name panel stays shut.
    void load_menu(bool named = true)
    {
        if (named) {
            ASSERT_TRUE(store->set_int("openusername_Panel", 1));
        }
        load("mainMenu");
        frames(2);
    }

    void close_adverts()
    {
        auto* ads = services->adverts();
        for (int i = 0; i < 10 && ads->current(); ++i) {
            seconds(0.5);
            ads->close();
        }
        frames(1);
    }

    void tap(const std::string& path)
    {
        close_adverts();
        const std::string answer = app->protocol().handle(R"({"op":"click","path":")" + path + R"("})");
        ASSERT_THAT(answer, ::testing::HasSubstr(R"("clicked":true)")) << path << ": " << answer;
        frames(1);
    }

    bool shown(const std::string& path) { return object(path).active_in_hierarchy(); }
    int stored(const char* key) { return store->get_int(key); }
};

} // namespace menu_test
