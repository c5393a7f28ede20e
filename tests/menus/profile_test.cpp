// The player profile: the name panel at first run, the name stored as
// entered, the avatar stored at once.
#include "menu_support.h"
#include "platform/ui/input_field.h"

namespace {

class ProfilePanel : public menu_test::Menu {
protected:
    static constexpr const char* panel = "Canvas/UserNamePanel";
    engine::ui::InputField& field()
    {
        return component<engine::ui::InputField>("Canvas/UserNamePanel/Card/Name");
    }
};

TEST_F(ProfilePanel, OpensUntilANameIsConfirmedOnce)
{
    load_menu(false);
    ASSERT_TRUE(shown(panel));
    tap("Canvas/UserNamePanel/Card/Name");
    EXPECT_TRUE(field().is_focused());
    field().type("Ana\x01\n Lee");
    tap("Canvas/UserNamePanel/Card/Avatars/Avatar2");
    EXPECT_EQ(stored("setavater"), 2);
    EXPECT_TRUE(shown("Canvas/UserNamePanel/Card/Avatars/Glow2"));
    EXPECT_FALSE(shown("Canvas/UserNamePanel/Card/Avatars/Avatar2"));
    EXPECT_TRUE(shown("Canvas/UserNamePanel/Card/Avatars/Avatar0"));
    EXPECT_TRUE(shown("Canvas/UserNamePanel/Card/Current/Display0")) << "the display changes on confirm";
    tap("Canvas/UserNamePanel/Card/Ok");
    EXPECT_EQ(store->get_text("username"), "Ana Lee") << "control characters never reach the field";
    EXPECT_EQ(stored("openusername_Panel"), 1);
    EXPECT_FALSE(shown(panel));
    EXPECT_TRUE(shown("Canvas/main_panel"));
    load_menu(false);
    EXPECT_FALSE(shown(panel));
    object(panel).set_active(true); // from the main panel's profile button
    frames(1);
    EXPECT_EQ(text_of("Canvas/UserNamePanel/Card/Current/Name"), "Ana Lee");
    EXPECT_TRUE(object("Canvas/UserNamePanel/Card/Current/Display2").active_self());
}

TEST_F(ProfilePanel, NameIsKeptAsEnteredCutAtTheFieldsLimit)
{
    load_menu(false);
    for (const std::string& name : { std::string(""), std::string("  spaced  "), std::string(40, 'x') }) {
        field().set_text(name);
        tap("Canvas/UserNamePanel/Card/Ok");
        EXPECT_EQ(store->get_text("username"), name.substr(0, 16));
        object(panel).set_active(true);
    }
}

TEST_F(ProfilePanel, AvatarPastTheLastShowsNoneLit)
{
    ASSERT_TRUE(store->set_int("setavater", 9));
    load_menu(false);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(object("Canvas/UserNamePanel/Card/Current/Display" + std::to_string(i)).active_self());
        EXPECT_TRUE(shown("Canvas/UserNamePanel/Card/Avatars/Avatar" + std::to_string(i)));
    }
    EXPECT_TRUE(world.script_errors().empty());
}

} // namespace
