// The player profile: the name panel at first run, the name stored as
// entered, the avatar stored at once.
#include <functional>

#include "menu_support.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/screen_keyboard.h"

namespace {

// Holds the panel's path and its input field for the tests below; NameKeyboard derives from it to
// add the on-screen keys.
class ProfilePanel : public menu_test::Menu {
protected:
    static constexpr const char* panel = "Canvas/UserNamePanel";
    // Looked up again at each call rather than kept, so a test may call load_menu a second time
    // between uses.
    engine::ui::InputField& field()
    {
        return component<engine::ui::InputField>("Canvas/UserNamePanel/Card/Name");
    }
};

TEST_F(ProfilePanel, OpensUntilANameIsConfirmedOnce)
{
    // With false, load_menu leaves openusername_Panel unset in the store, which is the first-run
    // condition that opens the panel.
    load_menu(false);
    ASSERT_TRUE(shown(panel));
    tap("Canvas/UserNamePanel/Card/Name");
    EXPECT_TRUE(field().is_focused());
    // Nine characters go in, among them 0x01 and a newline. The seven that remain make up "Ana
    // Lee", inner space included.
    field().type("Ana\x01\n Lee");
    tap("Canvas/UserNamePanel/Card/Avatars/Avatar2");
    // Read before Ok is tapped: the avatar choice must reach the store without a confirmation,
    // unlike the name.
    EXPECT_EQ(stored("setavater"), 2);
    EXPECT_TRUE(shown("Canvas/UserNamePanel/Card/Avatars/Glow2"));
    // The chosen avatar is swapped for its glow, so Avatar2 is hidden while Glow2 shows; Avatar0,
    // not chosen, stays as it was.
    EXPECT_FALSE(shown("Canvas/UserNamePanel/Card/Avatars/Avatar2"));
    EXPECT_TRUE(shown("Canvas/UserNamePanel/Card/Avatars/Avatar0"));
    EXPECT_TRUE(shown("Canvas/UserNamePanel/Card/Current/Display0")) << "the display changes on confirm";
    tap("Canvas/UserNamePanel/Card/Ok");
    EXPECT_EQ(store->get_text("username"), "Ana Lee") << "control characters never reach the field";
    EXPECT_EQ(stored("openusername_Panel"), 1);
    EXPECT_FALSE(shown(panel));
    EXPECT_TRUE(shown("Canvas/main_panel"));
    // False again, so nothing is written to the store here: the panel can stay shut only because
    // Ok stored the flag above.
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
    // An empty name, outer spaces and an overlong name. The 40 x's come back as 16; substr returns
    // shorter names whole, so one expectation serves the three.
    for (const std::string& name : { std::string(""), std::string("  spaced  "), std::string(40, 'x') }) {
        field().set_text(name);
        tap("Canvas/UserNamePanel/Card/Ok");
        EXPECT_EQ(store->get_text("username"), name.substr(0, 16));
        // Ok has closed the panel, and the next round's tap needs its button on screen again.
        object(panel).set_active(true);
    }
}

TEST_F(ProfilePanel, AvatarPastTheLastShowsNoneLit)
{
    // Stored before load_menu so that the panel comes up with it. The pictures run from 0 to 3, so
    // 9 matches none: no display is lit, yet the four choices must still be offered.
    ASSERT_TRUE(store->set_int("setavater", 9));
    load_menu(false);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(object("Canvas/UserNamePanel/Card/Current/Display" + std::to_string(i)).active_self());
        EXPECT_TRUE(shown("Canvas/UserNamePanel/Card/Avatars/Avatar" + std::to_string(i)));
    }
    // An index past the last picture must be handled by the panel itself, not end in a script
    // error.
    EXPECT_TRUE(world.script_errors().empty());
}

// The name typed on the on-screen keyboard, as a phone's browser shows it.
class NameKeyboard : public ProfilePanel {
protected:
    static constexpr const char* board = "Canvas/UserNamePanel/Keyboard/Board";
    static constexpr const char* card = "Canvas/UserNamePanel/Card";

    // The menu is loaded first, then the protocol switches the on-screen keyboard on. A test
    // therefore starts with the panel open and no field tapped yet. A fatal failure here makes
    // googletest skip the test body.
    void SetUp() override
    {
        load_menu(false);
        const std::string answer = app->protocol().handle(R"({"op":"keyboard","screen":true})");
        ASSERT_THAT(answer, ::testing::HasSubstr(R"("screen":true)")) << answer;
    }
    // A key is pressed by clicking its object, so a key that is hidden or cannot be clicked fails
    // in tap, not later in a text comparison.
    void key(const std::string& name) { tap(std::string(board) + "/Keys/" + name); }
    // Keys go by their lower-case names whatever the shift state, so capitals come from
    // key("shift") and not from the letters passed here. There is one tap, with its frame, per
    // character.
    void keys(std::string_view letters)
    {
        for (char c : letters)
            key(std::string(1, c));
    }
    float card_lift() { return component<engine::ui::UiRect>(card).anchoredPosition.y; }
    // Pixels (y down) from the field's bottom to the board's top.
    float clearance()
    {
        // Built afresh from the world at the current screen size, so the result follows both the
        // card's move and a changed resolution.
        const auto layout = engine::ui::UiLayout::build(world, world.input().screen_size);
        const auto* f = layout.find(object("Canvas/UserNamePanel/Card/Name"));
        const auto* b = layout.find(object(board));
        // In a rect, y is the top and w the height, so y + w is the field's bottom. If either
        // object is absent from the layout the result is -1, which fails the callers' check for
        // more than 0.
        return f && b ? b->rect.y - (f->rect.y + f->rect.w) : -1.0f;
    }
};

TEST_F(NameKeyboard, TypesShiftedLettersUpToTheLimitAndDoneStoresTheName)
{
    // Read before the field is tapped, while the card is at rest. The comparison at the end is
    // exact, so the card must return to this very value and not just near it.
    const float rest = card_lift();
    tap("Canvas/UserNamePanel/Card/Name");
    ASSERT_TRUE(shown(board));
    EXPECT_GT(clearance(), 0.0f) << "the card moves up out of the keys' way";
    key("shift");
    keys("ana");
    EXPECT_EQ(field().text(), "Ana") << "shift holds for one letter";
    key("space");
    key("shift");
    key("shift"); // twice: caps lock
    keys("le");
    key("shift"); // off again
    keys("e");
    EXPECT_EQ(field().text(), "Ana LEe");
    // Backspace turns "Ana LEe" into "Ana LE"; hyphen, 7 and the physical x then make nine
    // characters.
    key("backspace");
    key("hyphen");
    key("7");
    world.input().text_input = "x"; // the physical keyboard at the same time
    frames(1);
    EXPECT_EQ(field().text(), "Ana LE-7x");
    // Nine characters are there already, so seven of the ten digits fit: 0 to 6 go in, while 7, 8
    // and 9 are dropped.
    keys("0123456789");
    EXPECT_EQ(field().text(), "Ana LE-7x0123456") << "the field's limit of 16";
    // Done ends the edit and hides the board; the test taps Ok before it looks for the name in the
    // store.
    key("done");
    EXPECT_FALSE(field().is_focused());
    EXPECT_FALSE(shown(board));
    EXPECT_EQ(card_lift(), rest) << "the card back in its place";
    tap("Canvas/UserNamePanel/Card/Ok");
    EXPECT_EQ(store->get_text("username"), "Ana LE-7x0123456");
    EXPECT_TRUE(world.script_errors().empty());
}

TEST_F(NameKeyboard, KeepsTheFieldClearAtPhoneSizeAndHidesWhenTheEditEnds)
{
    // Read before the screen size changes, so the card's resting position must be the same at both
    // sizes.
    const float rest = card_lift();
    world.input().screen_size = { 844, 390 };
    // Ways to end an edit, run in turn in one world by the loop below. Each gives itself a frame
    // to take effect, and its label names it in a failure message.
    const std::vector<std::pair<const char*, std::function<void()>>> ends {
        { "tap outside",
            [&] { // the panel's backdrop, above the card
                app->protocol().handle(R"({"op":"tap","x":4,"y":4})");
                frames(1);
            } },
        { "enter key",
            [&] {
                world.input().keys_pressed.insert("return");
                frames(1);
            } },
        { "panel closed",
            [&] {
                object(panel).set_active(false);
                frames(1);
            } },
    };
    for (const auto& [how, end] : ends) {
        // Starts the round with the panel active, whatever the way before it left behind.
        object(panel).set_active(true);
        frames(1);
        tap("Canvas/UserNamePanel/Card/Name");
        ASSERT_TRUE(shown(board)) << how;
        EXPECT_GT(clearance(), 0.0f) << how;
        tap(std::string(board)); // between the keys: still editing
        EXPECT_TRUE(field().is_focused()) << how;
        end();
        EXPECT_FALSE(field().is_focused()) << how;
        // In the "panel closed" round this holds by itself, as the board lies below the panel.
        // There the focus and the card's position are the checks that tell whether the edit was
        // really ended.
        EXPECT_FALSE(object(board).active_in_hierarchy()) << how;
        EXPECT_EQ(card_lift(), rest) << how;
    }
}

TEST_F(ProfilePanel, NoOnScreenKeyboardUnlessTheDeviceNeedsOne)
{
    load_menu(false);
    // This test uses ProfilePanel and not NameKeyboard, so the protocol's keyboard request is not
    // sent and the default applies: focus alone must not bring up the board.
    EXPECT_FALSE(world.get<engine::ui::EventSystem>()->screen_keyboard());
    tap("Canvas/UserNamePanel/Card/Name");
    EXPECT_TRUE(field().is_focused());
    EXPECT_FALSE(shown("Canvas/UserNamePanel/Keyboard/Board"));
}

} // namespace
