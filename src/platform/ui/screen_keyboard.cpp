/*
 * Builds an on-screen keyboard as a tree of child objects and turns taps on it into edits of the
 * focused text entry. on_awake builds the tree or finds a copied one. After that update shows or
 * hides the board, and while it is shown keep_clear sizes the keys and raises a panel through
 * set_lift. A tap goes from ScreenKey::click up to the keyboard's press, which edits the field and
 * steps the shift state. Each change of that state is followed by relabel, so the faces match what
 * will be typed.
 */
#include "platform/ui/screen_keyboard.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"

namespace engine::ui {
namespace {

struct KeyDef {
    const char* key;
    float width; // in one-wide keys
};

// Top row first; each row spans ScreenKeyboard::kColumns key widths, the
// home row set in by half a key as on a phone.
constexpr std::array<KeyDef, 10> kDigits { { { "1", 1 }, { "2", 1 }, { "3", 1 }, { "4", 1 }, { "5", 1 },
    { "6", 1 }, { "7", 1 }, { "8", 1 }, { "9", 1 }, { "0", 1 } } };
constexpr std::array<KeyDef, 10> kTop { { { "q", 1 }, { "w", 1 }, { "e", 1 }, { "r", 1 }, { "t", 1 },
    { "y", 1 }, { "u", 1 }, { "i", 1 }, { "o", 1 }, { "p", 1 } } };
constexpr std::array<KeyDef, 9> kHome { { { "a", 1 }, { "s", 1 }, { "d", 1 }, { "f", 1 }, { "g", 1 },
    { "h", 1 }, { "j", 1 }, { "k", 1 }, { "l", 1 } } };
constexpr std::array<KeyDef, 9> kBottom { { { "shift", 1.5f }, { "z", 1 }, { "x", 1 }, { "c", 1 }, { "v", 1 },
    { "b", 1 }, { "n", 1 }, { "m", 1 }, { "backspace", 1.5f } } };
// The widths add up to the ten columns: 1 + 5 + 1 + 3 here, and 1.5 + 7 + 1.5 in the row above.
constexpr std::array<KeyDef, 4> kSpace { { { "-", 1 }, { "space", 5 }, { ".", 1 }, { "done", 3 } } };
constexpr int kRows = 5;

Color color(glm::vec4 v)
{
    return { v.r, v.g, v.b, v.a };
}

bool is_letter(std::string_view key)
{
    // The length test keeps words such as "shift" from counting as letters. The cast is needed
    // because isalpha is undefined for a negative char.
    return key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]));
}

// Object names: the key itself, but words for the two punctuation keys.
std::string object_name(std::string_view key)
{
    if (key == "-")
        return "hyphen";
    if (key == ".")
        return "period";
    return std::string(key);
}

Color key_color(std::string_view key, ScreenKeyboard::Shift shift)
{
    if (key == "done")
        return color(theme::kTeal);
    // Once and Lock share the orange; the label, "Shift" or "CAPS", tells them apart.
    if (key == "shift")
        return color(shift == ScreenKeyboard::Shift::Off ? theme::kMist : theme::kOrange);
    if (key == "backspace")
        return color(theme::kMist);
    return color(theme::kCard);
}

std::string label(std::string_view key, ScreenKeyboard::Shift shift)
{
    using S = ScreenKeyboard::Shift;
    if (key == "shift")
        return shift == S::Lock ? "CAPS" : "Shift";
    if (key == "backspace")
        return "Del";
    if (key == "done")
        return "Done";
    if (key == "space")
        return "space";
    std::string s(key);
    if (is_letter(key) && shift != S::Off)
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

UiRect& add_rect(Object& o, Vec2 anchor_min, Vec2 anchor_max, Vec2 pivot, Vec2 position, Vec2 size)
{
    auto& r = o.add_component<UiRect>();
    r.anchorMin = anchor_min;
    r.anchorMax = anchor_max;
    r.pivot = pivot;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return r;
}

} // namespace

bool ScreenKeyboard::shown() const
{
    // Asks about the whole hierarchy, where update looks at the board's own flag alone.
    const Object* board = m_board.value.get();
    return board && board->active_in_hierarchy();
}

void ScreenKeyboard::on_awake()
{
    // A copy of a built keyboard (an instantiated object) has its keys already.
    if (Object* board = object().find_child("Board")) {
        // Returning after this keeps a second board from being added to the copy.
        m_board.value = board;
        m_keys.value = board->find_child("Keys");
        return;
    }
    build();
}

void ScreenKeyboard::build()
{
    // The board along the bottom edge, as wide as the screen.
    const float height = kRows * keyHeight + (kRows + 1) * gap;
    // With the default sizes the height is 5 x 74 + 6 x 8 = 418 canvas units: a gap between rows,
    // one above and one below.
    auto board = std::make_unique<Object>("Board");
    board->set_active(false);
    add_rect(*board, { 0, 0 }, { 1, 0 }, { 0.5f, 0 }, { 0, 0 }, { 0, height }).mayOverlap = true;
    board->add_component<Image>().color = color(theme::rgb(0x14213d, 0.96f));
    // With its key left empty, press returns early for it and it never shows as pressed.
    board->add_component<ScreenKey>();

    // The keys' block, centred, the board's width less a gap each side; on a
    // wide screen update narrows it to kColumns keys of maxKeyWidth.
    auto keys = std::make_unique<Object>("Keys");
    add_rect(*keys, { 0, 0 }, { 1, 1 }, { 0.5f, 0.5f }, { 0, 0 }, { -2 * gap, 0 });

    auto row = [&](int r, auto const& defs, float inset) {
        float column = inset;
        // Rows count from the top but y from the bottom. With the defaults row 0 sits at 8 + 4 x
        // 82 = 336 and row 4 at 8.
        const float y = gap + static_cast<float>(kRows - 1 - r) * (keyHeight + gap);
        for (const KeyDef& d : defs) {
            auto key = std::make_unique<Object>(object_name(d.key));
            // Anchors are fractions of the block's width, so the keys stretch with it: "a", set in
            // by half a key, runs from 0.05 to 0.15.
            const float x0 = column / kColumns;
            const float x1 = (column + d.width) / kColumns;
            column += d.width;
            // The negative width takes half a gap off each side of the key, so neighbours end up
            // one gap apart.
            add_rect(*key, { x0, 0 }, { x1, 0 }, { 0.5f, 0 }, { 0, y }, { -gap, keyHeight });
            auto& face = key->add_component<Image>();
            face.color = key_color(d.key, Shift::Off);
            face.cornerRadius = 10.0f;
            key->add_component<ScreenKey>().key = d.key;
            auto text = std::make_unique<Object>("Label");
            add_rect(*text, { 0, 0 }, { 1, 1 }, { 0.5f, 0.5f }, { 0, 0 }, { 0, 0 });
            auto& t = text->add_component<Text>();
            t.text = label(d.key, Shift::Off);
            t.fontSize = is_letter(d.key) || std::string_view(d.key).size() == 1 ? 36.0f : 28.0f;
            t.bold = true;
            t.alignment = TextAlign::MiddleCenter;
            t.color = color(std::string_view(d.key) == "done" ? theme::kWhite : theme::kNavy);
            key->add_child(std::move(text));
            keys->add_child(std::move(key));
        }
    };
    row(0, kDigits, 0);
    row(1, kTop, 0);
    row(2, kHome, 0.5f);
    row(3, kBottom, 0);
    row(4, kSpace, 0);

    // The keys go in first, because the next line moves the board itself away.
    m_keys.value = &board->add_child(std::move(keys));
    m_board.value = &object().add_child(std::move(board));
}

void ScreenKeyboard::on_disable()
{
    // The panel closed mid-edit: the lifted panel goes back at once.
    set_lift(0);
    // Only after set_lift, which needs m_lifted to know what to lower; the other way round the
    // panel would stay raised.
    m_lifted.value.reset();
    m_shift.value = Shift::Off;
    relabel();
}

void ScreenKeyboard::update(World& world, InputField* field, const UiLayout& layout)
{
    Object* board = m_board.value.get();
    if (!board)
        return;
    const bool want = field != nullptr;
    // With no change of state there is nothing to switch, but while shown the lift is worked out
    // again on each call, so it follows a new field or layout.
    if (board->active_self() == want) {
        if (want)
            keep_clear(layout, *field);
        return;
    }
    // Has to come before the layout is built below, so that the board can be part of it.
    board->set_active(want);
    if (want) {
        // Just shown: the frame's layout has no keys yet.
        keep_clear(UiLayout::build(world, world.input().screen_size), *field);
    } else {
        set_lift(0);
        m_shift.value = Shift::Off;
        relabel();
    }
}

void ScreenKeyboard::keep_clear(const UiLayout& layout, const InputField& field)
{
    const UiNode* board = layout.find(*m_board.value);
    const UiNode* edited = layout.find(field.object());
    // Without both rects the last lift stands. The scale is a divisor below, so zero must not get
    // through.
    if (!board || !edited || board->scale <= 0)
        return;
    // Dividing by the scale turns pixels into canvas units. With the defaults the block is at most
    // 1400 wide: a board of 1800 gives min(-16, -400) = -400, one of 1000 gives -16.
    const float scale = board->scale;

    // Keys as wide as the screen allows, up to maxKeyWidth each.
    if (Object* keys = m_keys.value.get())
        if (auto* r = keys->get_component<UiRect>())
            r->sizeDelta.x = std::min(-2 * gap, kColumns * maxKeyWidth - board->rect.z / scale);

    Object* target = lift ? lift.get() : field.object().parent();
    // When the edit moves to a field in another panel, the old panel goes down first. That also
    // sets the count to zero, so the new panel starts from its own position.
    if (target != m_lifted.value.get()) {
        set_lift(0);
        m_lifted.value = target;
    }
    // Pixels, y down: how far the field's bottom reaches into the board (plus
    // a gap), at most as far as keeps its top on the screen.
    const float margin = 2 * gap * scale;
    // At scale 1 with a margin of 16, a field at y 600, 50 high, and a board at y 500 need 600 +
    // 50 + 16 - 500 = 166. The cap on the next line is 584, so 166 stands.
    float need = edited->rect.y + edited->rect.w + margin - board->rect.y;
    need = std::min(need, edited->rect.y - margin);
    // The field was measured with the present lift in place, so the need is added to it: once the
    // field is clear the need is 0 and the lift holds. A negative need lowers the panel, but not
    // below where it began.
    set_lift(std::max(0.0f, m_lift_units.value + need / scale));
}

void ScreenKeyboard::set_lift(float units)
{
    Object* target = m_lifted.value.get();
    UiRect* rect = target ? target->get_component<UiRect>() : nullptr;
    if (!rect) {
        m_lift_units.value = 0;
        return;
    }
    // Adds only the difference, so the panel's own position is kept without being stored: going
    // from 166 to 0 adds -166.
    rect->anchoredPosition.y += units - m_lift_units.value;
    m_lift_units.value = units;
}

void ScreenKeyboard::relabel()
{
    Object* keys = m_keys.value.get();
    if (!keys)
        return;
    for (const auto& child : keys->children()) {
        const auto* key = child->get_component<ScreenKey>();
        if (!key)
            continue;
        if (auto* face = child->get_component<Image>())
            face->color = key_color(key->key, m_shift.value);
        if (Object* l = child->find_child("Label"))
            if (auto* t = l->get_component<Text>())
                t->text = label(key->key, m_shift.value);
    }
}

void ScreenKeyboard::press(World& world, std::string_view key)
{
    EventSystem* events = world.get<EventSystem>();
    InputField* field = events ? events->focused() : nullptr;
    // With no field being edited a tap does nothing, not even to the shift state.
    if (!field || key.empty())
        return;
    if (key == "shift") {
        m_shift.value = m_shift.value == Shift::Off ? Shift::Once
            : m_shift.value == Shift::Once          ? Shift::Lock
                                                    : Shift::Off;
        relabel();
    } else if (key == "done") {
        // The board is not hidden here; update does that once it is called without a field.
        events->end_edit(world);
    } else if (key == "backspace") {
        field->backspace();
    } else if (key == "space") {
        field->type(" ");
    } else {
        std::string s(key);
        // The same rule as in label, so the character typed is the one on the key.
        if (is_letter(key) && m_shift.value != Shift::Off)
            s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        field->type(s);
        // Digits, punctuation and space leave a Once shift waiting: shift, "1", "a" types "1A".
        if (is_letter(key) && m_shift.value == Shift::Once) {
            m_shift.value = Shift::Off;
            relabel();
        }
    }
}

void ScreenKeyboard::reflect(ClassBuilder<ScreenKeyboard>& c)
{
    // The checks return an empty string for a value that passes and a message for one that does
    // not.
    auto above_zero
        = [](const float& v) { return v > 0 ? std::string() : fmt::format("{} is not above 0", v); };
    c.field("lift", &ScreenKeyboard::lift)
        .field("keyHeight", &ScreenKeyboard::keyHeight, above_zero)
        .field("gap", &ScreenKeyboard::gap,
            [](const float& v) { return v >= 0 ? std::string() : fmt::format("{} is below 0", v); })
        .field("maxKeyWidth", &ScreenKeyboard::maxKeyWidth, above_zero);
}

void ScreenKey::click(World& world)
{
    // Looked up at each tap, so a key in a copied keyboard reaches its own keyboard with no
    // reference to repair.
    if (auto* keyboard = object().get_component_in_parent<ScreenKeyboard>())
        keyboard->press(world, key);
}

void ScreenKey::reflect(ClassBuilder<ScreenKey>& c)
{
    c.field("key", &ScreenKey::key);
}

} // namespace engine::ui
