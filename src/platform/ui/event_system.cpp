/*
 * Routes pointer events and typed keys to the UI's widgets. handle finds what lies under an event
 * and records an accepted press per pointer in m_presses, so later moves and the release go to
 * that widget wherever the pointer is by then. release ends the record and may turn it into a
 * click or, for an InputField, into focus. m_focus holds the one field being edited, which type
 * feeds. Widget callbacks can change the tree, so layouts are rebuilt and targets tested again
 * between steps.
 */
#include "platform/ui/event_system.h"

#include "platform/ui/screen_keyboard.h"
#include "platform/ui/steering_wheel.h"

namespace engine::ui {
namespace {

bool live(const PointerTarget* t)
{
    return t && t->is_active_and_enabled() && !t->is_destroyed();
}

} // namespace

void EventSystem::input(World& world)
{
    // Pointer events come before typing, so a click into a field focuses it in time for the same
    // frame's text. The layout is built after both, since their callbacks may change the tree.
    dispatch(world, world.input().pointer_events);
    type(world);
    const UiLayout layout = UiLayout::build(world, world.input().screen_size);
    const float dt = world.time().unscaled_delta;
    // Held as Refs: a keyboard removed by an earlier one's update is skipped below.
    std::vector<Ref<ScreenKeyboard>> keyboards;
    for (const UiNode& n : layout.nodes())
        for (const auto& c : n.object->components())
            if (auto* t = dynamic_cast<PointerTarget*>(c.get()); t && t->enabled()) {
                t->ease_press(dt);
                if (auto* w = dynamic_cast<SteeringWheel*>(t))
                    w->update(dt);
            } else if (auto* k = dynamic_cast<ScreenKeyboard*>(c.get()); k && k->enabled()) {
                keyboards.emplace_back(k);
            }
    // After the walk: showing the keys changes the tree.
    for (const Ref<ScreenKeyboard>& k : keyboards)
        if (ScreenKeyboard* keyboard = k.get())
            world.guard(keyboard, "screen keyboard",
                [&] { keyboard->update(world, screen_keyboard_field(), layout); });
}

void EventSystem::scene_changed(World&)
{
    // The old scene's widgets are going; presses on them end without calls.
    m_presses.clear();
    // The focus is dropped in the same way, without calling end_edit.
    m_focus.reset();
}

std::vector<PointerReport> EventSystem::dispatch(World& world, const std::vector<PointerEvent>& events)
{
    // One report per event, in the same order; automation's tap sends one event at a time and
    // reads the front report.
    std::vector<PointerReport> reports;
    reports.reserve(events.size());
    for (const PointerEvent& e : events)
        reports.push_back(handle(world, e));
    return reports;
}

PointerReport EventSystem::handle(World& world, const PointerEvent& e)
{
    PointerReport report;
    report.kind = e.kind;
    report.position = e.position;
    // Each event sees the UI as the previous one's callbacks left it.
    const UiLayout layout = UiLayout::build(world, world.input().screen_size);
    // A cancel has no place, so it hits nothing and cannot click.
    const UiNode* hit = e.kind == PointerEvent::Kind::Cancel ? nullptr : layout.hit(e.position);
    PointerTarget* target = hit ? target_of(*hit->object) : nullptr;
    report.hit = hit ? hit->object : nullptr;
    report.target = target;

    switch (e.kind) {
    case PointerEvent::Kind::Press: {
        // A press without a release before it (a lost event): end that one.
        if (m_presses.count(e.pointer)) {
            // The old widget gets its pointer_up but no click, and the spare report keeps that
            // outcome out of this event's answer.
            PointerReport ignored;
            release(world, e.pointer, e.position, false, ignored);
        }
        // A press anywhere but on the field being edited (or the keys that
        // type into it) ends its edit.
        if (InputField* f = m_focus.get(); f && f != target && !(live(target) && target->keeps_focus()))
            focus(world, nullptr);
        // Leaves delivered false with hit and target filled in, which is how automation's tap
        // tells its failures apart. The focus step above has already run, so pressing a disabled
        // widget also ends an edit.
        if (!live(target) || !target->is_interactable())
            break;
        const UiNode* node = layout.find(target->object());
        const Vec4 rect = node ? node->rect : Vec4(0);
        // The rect is stored as it was at the press, and moves and the release are given this one,
        // so a widget that shifts or scales while held does not disturb a drag.
        m_presses[e.pointer] = Press { target, rect };
        report.delivered = true;
        world.guard(target, "pointer down", [&] {
            target->pointer_down(world, { e.pointer, e.position, rect });
        });
        break;
    }
    case PointerEvent::Kind::Move: {
        auto it = m_presses.find(e.pointer);
        // A move without a recorded press is ignored.
        if (it == m_presses.end())
            break;
        PointerTarget* held = it->second.target.get();
        report.target = held;
        if (!live(held))
            break;
        report.delivered = true;
        const Vec4 rect = it->second.rect;
        world.guard(held, "pointer move", [&] {
            held->pointer_move(world, { e.pointer, e.position, rect });
        });
        break;
    }
    case PointerEvent::Kind::Release:
        release(world, e.pointer, e.position, true, report);
        break;
    case PointerEvent::Kind::Cancel:
        release(world, e.pointer, e.position, false, report);
        break;
    }
    return report;
}

void EventSystem::release(World& world, long long pointer, Vec2 at, bool may_click, PointerReport& report)
{
    auto it = m_presses.find(pointer);
    if (it == m_presses.end())
        return;
    // Copied and erased before any callback runs, so a callback that changes m_presses cannot
    // invalidate the iterator or end this press twice.
    const Press press = it->second;
    m_presses.erase(it);
    PointerTarget* held = press.target.get();
    // A click needs the release over the very widget that took the press.
    const bool over = report.target.get() == held;
    // over must be worked out before this: report.target comes in as the widget under the pointer
    // and leaves as the one that was held.
    report.target = held;
    if (!live(held))
        return;
    report.delivered = true;
    const Ref<PointerTarget> keep = held;
    world.guard(held, "pointer up", [&] { held->pointer_up(world, { pointer, at, press.rect }); });
    held = keep.get(); // the release's callbacks may have removed it
    // Asked again because pointer_up may have disabled the widget or made it not interactable.
    if (!may_click || !over || !live(held) || !held->is_interactable())
        return;
    report.clicked = true;
    if (auto* field = dynamic_cast<InputField*>(held))
        focus(world, field);
    else
        world.guard(held, "click", [&] { held->click(world); });
}

void EventSystem::focus(World& world, InputField* field)
{
    if (InputField* old = m_focus.get(); old && old != field) {
        // Cleared before end_edit runs, so a callback that comes back here does not end the same
        // edit twice.
        m_focus.reset();
        world.guard(old, "end edit", [&] { old->end_edit(world); });
    }
    // A field already being edited is left alone, so a second click does not restart its edit.
    if (field && !field->is_focused()) {
        m_focus = field;
        field->begin_edit();
    }
}

void EventSystem::type(World& world)
{
    InputField* f = m_focus.get();
    if (!f)
        return;
    // The field was disabled or has ended its own edit, so only the stale reference is dropped.
    if (!f->is_active_and_enabled() || !f->is_focused()) {
        m_focus.reset();
        return;
    }
    const InputState& in = world.input();
    if (!in.text_input.empty())
        f->type(in.text_input);
    // After the text, so with both in one frame the backspace acts on what was just typed.
    if (in.key_pressed(kBackspace))
        f->backspace();
    for (const char* key : kEnterKeys)
        if (in.key_pressed(key)) {
            // Stops at the first Enter key found, as the edit is over by then.
            focus(world, nullptr);
            break;
        }
}

} // namespace engine::ui
