/*
 * Runs the game world: it owns the active scene and the kept one, and frame() drives systems,
 * behaviour callbacks, timers and routines in a fixed order. Callbacks may change the world while
 * it is being walked, so starts, destroys and load_scene() requests are queued, and end_of_frame()
 * carries out the last two. on_activated() and on_deactivated() fill and empty the list of running
 * behaviours that run_hook() walks. Handles are tested again after callbacks, since their target
 * may be gone. A std::exception from a behaviour's hook becomes a recorded error line, and the
 * frame goes on.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace engine {
namespace {
auto logger()
{
    return log::get("core");
}
constexpr double kMaxFrame = 1.0 / 3.0;
constexpr std::size_t kMaxKeptErrors = 1000;
} // namespace

World::World(WorldOptions options)
    : m_random(options.seed)
    , m_scene(std::make_unique<Scene>())
    , m_persistent(std::make_unique<Scene>())
{
    m_time.fixed_delta = options.fixed_step;
    m_scene->name = "(none)";
    m_persistent->name = "(kept across loads)";
}

World::~World()
{
    for (auto& r : m_routines)
        if (r.h)
            r.h.destroy();
    for (auto& r : m_new_routines)
        if (r.h)
            r.h.destroy();
    m_routines.clear();
    m_new_routines.clear();
    unload_scene(*m_scene);
    unload_scene(*m_persistent);
    // Systems and services go last, newest first: the scenes' last calls
    // still reached them.
    while (!m_owned.empty()) {
        // Taken off the list before it is released, and unregistered first if it is a system, so
        // m_systems keeps no pointer to it.
        Owned o = std::move(m_owned.back());
        m_owned.pop_back();
        if (o.system)
            remove_system(*o.system);
        o.hold.reset();
    }
    m_systems.clear();
}

void World::add_system(System& system)
{
    if (std::find(m_systems.begin(), m_systems.end(), &system) == m_systems.end())
        m_systems.push_back(&system);
}

void World::remove_system(System& system)
{
    std::erase(m_systems, &system);
}

void World::set_time_scale(float scale)
{
    // Negative scales become 0, which freezes game time; NaN and infinity fall back to 1, as
    // either would spoil game_time for good.
    m_time.scale = std::isfinite(scale) ? std::max(0.0f, scale) : 1.0f;
}

// ---- the frame -----------------------------------------------------------------

void World::frame(double real_dt)
{
    if (!std::isfinite(real_dt) || real_dt < 0)
        real_dt = 0;
    real_dt = std::min(real_dt, kMaxFrame);
    ++m_time.frame;
    m_time.unscaled_delta = static_cast<float>(real_dt);
    m_time.delta = static_cast<float>(real_dt * m_time.scale);
    m_time.real_time += real_dt;
    m_time.game_time += m_time.delta;

    for (std::size_t i = 0; i < m_systems.size(); ++i) // 0
        m_systems[i]->begin_frame(*this, real_dt);
    // Starts run before the steps, before the frame hook and before the late hook, so a behaviour
    // enabled in one phase gets on_start() ahead of its first callback in the next.
    run_pending_starts(); // 1
    physics_steps(); // 2
    for (System* s : m_systems) // 3
        s->input(*this);
    run_pending_starts();
    run_hook(Behaviour::kFrame); // 4
    // After the frame hook, so a schedule() with delay 0 made in on_frame() fires this frame; one
    // made in a timed callback waits for the next.
    run_timers(); // 5
    run_routines(false);
    for (System* s : m_systems) // 6
        s->animate(*this, m_time.delta);
    run_pending_starts();
    run_hook(Behaviour::kLate); // 7
    for (System* s : m_systems) // 8
        s->render(*this);
    end_of_frame(); // 9
    for (std::size_t i = 0; i < m_systems.size(); ++i) // 10
        m_systems[i]->end_frame(*this);
}

void World::physics_steps()
{
    // Leftover time carries over: with a 0.02 step, a frame of 0.05 runs two steps and leaves
    // 0.01, so another 0.05 makes 0.06 and runs three. At scale 0 nothing is added.
    m_step_accumulator += m_time.delta;
    const float frame_delta = m_time.delta;
    const double step = m_time.fixed_delta;
    while (m_step_accumulator >= step - 1e-9) {
        m_step_accumulator -= step;
        // Callbacks inside a step read the fixed step as their delta; the frame's own value
        // returns after the loop for the later phases.
        m_time.delta = m_time.fixed_delta;
        run_pending_starts();
        run_hook(Behaviour::kStep);
        for (System* s : m_systems)
            s->physics_step(*this, m_time.fixed_delta);
        run_routines(true);
    }
    m_time.delta = frame_delta;
}

void World::run_hook(unsigned hook)
{
    // The count is fixed up front, so a behaviour that joins during this pass is first called in
    // the next one. Slots emptied meanwhile are null and skipped.
    const std::size_t n = m_running.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = m_running[i];
        if (!b || !(b->m_hooks & hook))
            continue;
        try {
            switch (hook) {
            case Behaviour::kStep:
                b->on_step();
                break;
            case Behaviour::kFrame:
                b->on_frame();
                break;
            default:
                b->on_late_frame();
                break;
            }
        } catch (const std::exception& e) {
            record_error(b,
                hook == Behaviour::kStep        ? "every step"
                    : hook == Behaviour::kFrame ? "every frame"
                                                : "after every frame",
                describe_failure(b, e));
        }
    }
    if (m_running_dirty)
        compact_running();
}

// Closes the gaps left by remove_running() without changing the order: [A, null, C] becomes [A,
// C], and C's m_slot goes from 2 to 1. It runs after a pass, since a shift in the middle would
// make the walk skip entries.
void World::compact_running()
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_running.size(); ++i)
        if (Behaviour* b = m_running[i]) {
            b->m_slot = static_cast<int>(out);
            m_running[out++] = b;
        }
    m_running.resize(out);
    m_running_dirty = false;
}

void World::add_running(Behaviour& b)
{
    if (b.m_slot >= 0)
        return;
    b.m_slot = static_cast<int>(m_running.size());
    m_running.push_back(&b);
}

void World::remove_running(Behaviour& b)
{
    if (b.m_slot < 0)
        return;
    // Set to null, not erased: a pass may be under way, and an erase would shift the slots other
    // behaviours have stored.
    m_running[static_cast<std::size_t>(b.m_slot)] = nullptr;
    b.m_slot = -1;
    m_running_dirty = true;
}

void World::queue_start(Behaviour& b)
{
    if (b.m_started || b.m_start_queued)
        return;
    b.m_start_queued = true;
    m_pending_start.emplace_back(b);
}

void World::run_pending_starts()
{
    if (m_pending_start.empty())
        return;
    // The queue is swapped out first, because on_start() may create objects; their starts collect
    // in the emptied queue and run at the next call, perhaps in this frame.
    std::vector<Ref<Behaviour>> batch;
    batch.swap(m_pending_start);
    for (auto& ref : batch) {
        Behaviour* b = ref.get();
        if (!b)
            continue;
        // Cleared before the checks, or a behaviour disabled before its turn could never be queued
        // again.
        b->m_start_queued = false;
        if (b->m_started || b->m_destroyed || !b->is_active_and_enabled())
            continue; // queued again when it is next enabled
        b->m_started = true;
        guard(b, "first runs", [b] { b->on_start(); });
        if (Ref<Behaviour>(b) == ref && b->is_active_and_enabled() && b->m_enable_called)
            add_running(*b);
    }
}

// ---- lifecycle ---------------------------------------------------------------

void World::activate_component(Component& c)
{
    if (c.m_destroyed)
        return;
    Ref<Component> keep(c);
    // on_awake() runs once, when the object is first active, even if the component itself is
    // disabled; on_enable() waits until it is enabled too.
    if (!c.m_awoken) {
        c.m_awoken = true;
        guard(&c, "created", [&c] { c.on_awake(); });
        if (!keep)
            return;
    }
    if (c.m_enabled && !c.m_enable_called && c.m_object->active_in_hierarchy()) {
        c.m_enable_called = true;
        guard(&c, "becomes active", [&c] { c.on_enable(); });
        if (!keep)
            return;
        // on_enable() may have switched the component off again, hence the second look at
        // m_enable_called. A behaviour that has already started skips the start queue and rejoins
        // the running list directly.
        if (auto* b = dynamic_cast<Behaviour*>(&c); b && c.m_enable_called) {
            if (b->m_started)
                add_running(*b);
            else
                queue_start(*b);
        }
    }
}

// Without an earlier on_enable() there is no on_disable(). The flag is cleared and the behaviour
// leaves the running list before the callback, so a nested call finds nothing left to do.
void World::deactivate_component(Component& c)
{
    if (!c.m_enable_called)
        return;
    c.m_enable_called = false;
    if (auto* b = dynamic_cast<Behaviour*>(&c))
        remove_running(*b);
    guard(&c, "becomes inactive", [&c] { c.on_disable(); });
}

// Goes from parent to children, because each child reads its parent's m_active_in_hierarchy; a
// root needs a scene instead. An object already active returns at once, so its callbacks are not
// repeated when activation is asked for again.
void World::on_activated(Object& root)
{
    const bool parent_active = root.m_parent ? root.m_parent->m_active_in_hierarchy : root.m_scene != nullptr;
    if (!root.m_active_self || !parent_active || root.m_active_in_hierarchy || root.m_destroy_pending
        || !root.m_world)
        return;
    root.m_active_in_hierarchy = true;
    Ref<Object> keep(root);
    // The size is read anew each time, as callbacks may add components; the walk stops if one
    // destroys or deactivates the object.
    for (std::size_t i = 0; i < root.m_components.size() && keep && root.m_active_in_hierarchy; ++i)
        activate_component(*root.m_components[i]);
    for (std::size_t i = 0; i < root.m_children.size() && keep && root.m_active_in_hierarchy; ++i)
        on_activated(*root.m_children[i]);
}

// The flag drops before the callbacks, so they see the object as inactive and start_routine()
// refuses new routines on it. Children keep their own m_active_self for the next activation.
void World::on_deactivated(Object& root)
{
    if (!root.m_active_in_hierarchy)
        return;
    root.m_active_in_hierarchy = false;
    kill_routines_of(root);
    Ref<Object> keep(root);
    for (std::size_t i = 0; i < root.m_components.size() && keep; ++i)
        deactivate_component(*root.m_components[i]);
    for (std::size_t i = 0; i < root.m_children.size() && keep; ++i)
        on_deactivated(*root.m_children[i]);
}

void World::on_component_added(Component& c)
{
    for (System* s : m_systems)
        s->components_changed(*this, *c.m_object);
    if (c.m_object->active_in_hierarchy())
        activate_component(c);
}

// On an inactive object just the flag changes; activate_component() reads it when the object
// becomes active.
void World::on_enabled_changed(Component& c)
{
    if (!c.m_object->active_in_hierarchy())
        return;
    if (c.m_enabled)
        activate_component(c);
    else
        deactivate_component(c);
}

// ---- error boundary ----------------------------------------------------------

void World::record_failure(const Component* c, std::string_view callback, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        record_error(c, callback, describe_failure(c, e));
    } catch (...) {
        record_error(c, callback, "unknown error");
    }
}

// Without a component the line falls back to the active scene's name, '(none)' and '(engine)'.
// Each line is logged, but just the first 1000 are kept, so an error repeated every frame cannot
// grow the list without end.
void World::record_error(const Component* c, std::string_view callback, std::string_view what)
{
    const Object* o = c ? c->m_object : nullptr;
    const Scene* s = o ? o->scene() : nullptr;
    std::string line = fmt::format("script error in scene '{}', object '{}', {} ({}): {}",
        s ? s->name : m_scene->name, o ? o->path() : std::string("(none)"),
        c ? c->class_name() : std::string("(engine)"), callback, what);
    logger()->error("{}", line);
    if (m_errors.size() < kMaxKeptErrors)
        m_errors.push_back(std::move(line));
}

bool World::call(Component& c, const OpInfo& op, const Arg& arg, std::string_view how)
{
    return guard(&c, fmt::format("{} {}", how, op.name), [&] { op.call(c, arg); });
}

bool World::call(Component& c, std::string_view operation, const Arg& arg)
{
    const OpInfo* op = c.class_info().find_operation(operation);
    if (!op) {
        record_error(&c, "call", fmt::format("{} has no operation '{}'", c.class_name(), operation));
        return false;
    }
    return call(c, *op, arg);
}

// Reaches the behaviours on this object, not those on its children, and does not ask whether they
// are active. Behaviours lacking the operation are passed over silently, whereas call() by name
// records an error.
void World::send(const Object& o, std::string_view operation, const Arg& arg) const
{
    auto* self = const_cast<World*>(this);
    for (std::size_t i = 0; i < o.m_components.size(); ++i) {
        Component& c = *o.m_components[i];
        if (c.m_destroyed || !c.m_class || !c.m_class->is_behaviour)
            continue;
        if (const OpInfo* op = c.m_class->find_operation(operation))
            self->call(c, *op, arg, "message");
    }
}

void World::deliver_contact(Object& to, ContactHook hook, const Contact& contact)
{
    Ref<Object> keep(to);
    for (std::size_t i = 0; keep && i < to.m_components.size(); ++i)
        if (auto* b = dynamic_cast<Behaviour*>(to.m_components[i].get()))
            deliver_contact(*b, hook, contact);
}

// The result says whether the behaviour has this hook, not whether it was called: an inactive one
// that has it gives true. It is asked again after the call, so a change made meanwhile shows.
bool World::deliver_contact(Behaviour& to, ContactHook hook, const Contact& contact)
{
    if (!to.implements(hook))
        return false;
    if (to.m_destroyed || !to.m_object->active_in_hierarchy())
        return true;
    // Indexed by the numeric value of ContactHook, so the order must follow the enum.
    static constexpr const char* names[] = { "trigger enter", "trigger stay", "trigger exit",
        "collision enter", "collision stay", "collision exit" };
    guard(&to, names[static_cast<int>(hook)], [&] {
        switch (hook) {
        case ContactHook::TriggerEnter:
            to.on_trigger_enter(contact);
            break;
        case ContactHook::TriggerStay:
            to.on_trigger_stay(contact);
            break;
        case ContactHook::TriggerExit:
            to.on_trigger_exit(contact);
            break;
        case ContactHook::CollisionEnter:
            to.on_collision_enter(contact);
            break;
        case ContactHook::CollisionStay:
            to.on_collision_stay(contact);
            break;
        case ContactHook::CollisionExit:
            to.on_collision_exit(contact);
            break;
        }
    });
    return to.implements(hook);
}

void World::deliver_focus(bool focused)
{
    for (System* s : m_systems)
        s->focus_changed(*this, focused);
    for (std::size_t i = 0; i < m_running.size(); ++i)
        if (Behaviour* b = m_running[i])
            guard(b, "focus", [&] { b->on_focus(focused); });
}

// ---- timed callbacks -------------------------------------------------------------

void World::schedule(Behaviour& b, std::string_view operation, float delay)
{
    const OpInfo* op = b.class_info().find_operation(operation);
    if (!op) {
        record_error(
            &b, "invoke", fmt::format("{} has no operation '{}' to run later", b.class_name(), operation));
        return;
    }
    if (!std::isfinite(delay) || delay < 0)
        delay = 0;
    // Due in game time, so a pause holds it back. The sequence number settles ties: timers due at
    // the same moment run in the order scheduled.
    m_timers.push_back(Timer { Ref<Behaviour>(b), op, m_time.game_time + delay, ++m_timer_seq });
}

void World::run_timers()
{
    if (m_timers.empty())
        return;
    // Due timers are copied out before any runs, because a callback may schedule() and grow
    // m_timers.
    std::vector<Timer> due;
    // Timers still waiting on a live target stay in front. The tail holds the due ones and those
    // whose target is gone; the latter are dropped without a call.
    auto keep_end = std::stable_partition(m_timers.begin(), m_timers.end(),
        [this](const Timer& t) { return t.due > m_time.game_time + 1e-9 && t.target; });
    for (auto it = keep_end; it != m_timers.end(); ++it)
        if (it->target)
            due.push_back(*it);
    m_timers.erase(keep_end, m_timers.end());
    std::sort(due.begin(), due.end(),
        [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (auto& t : due)
        if (Behaviour* b = t.target.get(); b && !b->m_destroyed)
            call(*b, *t.op, {}, "timed");
}

// ---- routines ----------------------------------------------------------------

void World::start_routine(Behaviour& b, Routine routine)
{
    if (!b.m_object || !b.m_object->active_in_hierarchy()) {
        record_error(&b, "start routine", "the object is inactive; the routine does not start");
        return;
    }
    RoutineEntry e { Ref<Behaviour>(b), Ref<Object>(b.object()), routine.release() };
    if (!e.h)
        return;
    // The body runs at once up to its first co_await; a routine that ends before that is not
    // stored.
    if (!resume(e))
        return;
    // run_routines() holds a reference into m_routines while a routine runs, and a push_back could
    // move the storage.
    if (m_in_routines)
        m_new_routines.push_back(std::move(e));
    else
        m_routines.push_back(std::move(e));
}

// Runs the coroutine to its next co_await and records that wait. False means the routine is over
// and its frame destroyed: it returned, it threw, or its owner or object was gone or inactive.
bool World::resume(RoutineEntry& e)
{
    Behaviour* b = e.owner.get();
    Object* o = e.object.get();
    if (!b || !o || b->m_destroyed || !o->active_in_hierarchy()) {
        e.h.destroy();
        e.h = {};
        return false;
    }
    auto& p = e.h.promise();
    p.error = nullptr;
    e.h.resume();
    if (p.error)
        record_failure(b, "routine", p.error);
    Object* after = e.object.get();
    if (p.error || e.h.done() || !after || !after->active_in_hierarchy()) {
        if (e.h)
            e.h.destroy();
        e.h = {};
        return false;
    }
    // Set up the wait it now suspends on.
    e.waits_step = p.wait.kind == Wait::Kind::NextStep;
    // A next-frame or until wait begun in frame 10 is first looked at in frame 11.
    e.started_frame = static_cast<std::uint64_t>(m_time.frame);
    switch (p.wait.kind) {
    case Wait::Kind::GameSeconds:
        // wait_seconds(2) awaited at game_time 5.0 is due at 7.0, counted from this resume and not
        // from when the previous wait fell due.
        e.due = m_time.game_time + p.wait.seconds;
        break;
    case Wait::Kind::RealSeconds:
        e.due = m_time.real_time + p.wait.seconds;
        break;
    default:
        e.due = 0;
        break;
    }
    return true;
}

// Called with true after each physics step and with false once per frame; an entry is resumed just
// in the pass that matches its waits_step, at most once. Ended entries keep an empty handle until
// the loop is over, so indices hold.
void World::run_routines(bool step)
{
    if (m_routines.empty())
        return;
    m_in_routines = true;
    for (std::size_t i = 0; i < m_routines.size(); ++i) {
        RoutineEntry& e = m_routines[i];
        if (e.h && !e.object) {
            // Its object went inactive or was destroyed: end it now, not
            // when its wait would have been over (never, while paused).
            e.h.destroy();
            e.h = {};
        }
        if (!e.h || e.waits_step != step)
            continue;
        const Wait& w = e.h.promise().wait;
        bool ready = false;
        switch (w.kind) {
        case Wait::Kind::GameSeconds:
            ready = m_time.game_time + 1e-9 >= e.due;
            break;
        case Wait::Kind::RealSeconds:
            ready = m_time.real_time + 1e-9 >= e.due;
            break;
        case Wait::Kind::NextFrame:
        case Wait::Kind::None:
            ready = static_cast<std::uint64_t>(m_time.frame) > e.started_frame;
            break;
        case Wait::Kind::NextStep:
            ready = true;
            break;
        case Wait::Kind::Until:
            if (static_cast<std::uint64_t>(m_time.frame) > e.started_frame) {
                Behaviour* b = e.owner.get();
                if (!b || !w.condition) {
                    // Ready without a test when the owner is gone, because resume() then ends the
                    // routine; a wait with no condition acts like next_frame().
                    ready = true;
                    break;
                }
                bool ok = false;
                if (!guard(b, "routine condition", [&] { ok = w.condition(); })) {
                    e.h.destroy();
                    e.h = {};
                    continue;
                }
                ready = ok;
            }
            break;
        }
        if (ready)
            resume(e); // in place: new routines go to m_new_routines meanwhile
    }
    m_in_routines = false;
    // Ended routines are swept out, then the ones started meanwhile join; those are first looked
    // at in the next pass.
    std::erase_if(m_routines, [](const RoutineEntry& r) { return !r.h; });
    for (auto& n : m_new_routines)
        m_routines.push_back(std::move(n));
    m_new_routines.clear();
}

void World::kill_routines_of(const Object& root)
{
    // Just empties the object handle; the frame is destroyed later by run_routines(), resume() or
    // apply_scene(). Both lists are covered, as routines started during a pass sit in the second.
    auto kill = [&](std::vector<RoutineEntry>& list) {
        for (auto& e : list) {
            if (!e.h)
                continue;
            Object* o = e.object.get();
            if (!o || o->is_descendant_of(root)) {
                // A routine may deactivate its own object while it runs:
                // the frame stays until it suspends; then resume() ends it.
                e.object.reset();
            }
        }
    };
    kill(m_routines);
    kill(m_new_routines);
}

// ---- objects -------------------------------------------------------------------

Object& World::create_object(std::string name, Object* parent)
{
    auto obj = std::make_unique<Object>(std::move(name));
    Object* raw = obj.get();
    if (parent) {
        parent->add_child(std::move(obj));
        raw->attach_tree(this, parent->m_scene);
    } else {
        m_scene->roots.push_back(std::move(obj));
        raw->attach_tree(this, m_scene.get());
    }
    // Comes last, since on_activated() ignores an object without a world and reads the parent's
    // state.
    on_activated(*raw);
    return *raw;
}

// Copies the whole tree first, noting each source object with its copy, and only then redirects
// references, as a component may point to an object copied after it. References to objects outside
// the tree stay as they are.
std::unique_ptr<Object> copy_tree(const Object& source)
{
    std::vector<std::pair<const Object*, Object*>> map;
    std::vector<Component*> comps;
    std::function<std::unique_ptr<Object>(const Object&)> copy = [&](const Object& s) {
        auto o = std::make_unique<Object>(s.name());
        o->set_tag(s.tag());
        o->transform().local_position = s.transform().local_position;
        o->transform().local_rotation = s.transform().local_rotation;
        o->transform().local_scale = s.transform().local_scale;
        o->set_active(s.active_self());
        map.emplace_back(&s, o.get());
        for (const auto& c : s.components()) {
            if (c->is_destroyed() || !c->class_info().clone)
                continue;
            auto cc = c->class_info().clone(*c);
            comps.push_back(cc.get());
            o->add_component(std::move(cc));
        }
        for (const auto& ch : s.children())
            if (!ch->is_destroy_pending())
                o->add_child(copy(*ch));
        return o;
    };
    auto root = copy(source);
    // References into the source tree now point into the copy.
    const RemapFn remap = [&map](Object* o) -> Object* {
        for (const auto& [from, to] : map)
            if (from == o)
                return to;
        return o;
    };
    for (Component* c : comps)
        for (const FieldInfo* f : c->class_info().all_fields())
            if (f->remap)
                f->remap(*c, remap);
    return root;
}

Object& World::instantiate(const Object& source, Object* parent)
{
    auto root = copy_tree(source);
    Object* raw = root.get();
    if (parent) {
        parent->add_child(std::move(root));
    } else {
        m_scene->roots.push_back(std::move(root));
        raw->attach_tree(this, m_scene.get());
        on_activated(*raw);
    }
    return *raw;
}

Object& World::instantiate(const Object& source, Vec3 position, Quat rotation, Object* parent)
{
    // Placed before activation, so created/becomes-active see the final pose.
    const bool was = source.m_active_self;
    // copy_tree() takes over the active flag, so switching it off on the source for a moment
    // yields an inactive copy, and on_activated() does nothing until the pose is set.
    auto& src = const_cast<Object&>(source);
    src.m_active_self = false;
    Object& o = instantiate(source, parent);
    src.m_active_self = was;
    o.transform().set_position(position);
    o.transform().set_rotation(rotation);
    o.m_active_self = false;
    o.set_active(was);
    return o;
}

// Nothing is destroyed here: the request waits for end_of_frame(), so the caller's references hold
// until then. The delay counts game time, and a negative or non-finite one means no delay.
void World::destroy(Object& object, float delay)
{
    if (!std::isfinite(delay) || delay < 0)
        delay = 0;
    m_destroy.push_back(PendingDestroy { Ref<Object>(object), {}, m_time.game_time + delay });
}

void World::destroy(Component& component)
{
    m_destroy.push_back(PendingDestroy { {}, Ref<Component>(component), m_time.game_time });
}

// Scenes own just the roots, so asking for a child moves its whole tree. A second call does
// nothing, as the tree is already in the kept scene.
void World::keep_on_load(Object& object)
{
    Object* root = &object;
    while (root->m_parent)
        root = root->m_parent;
    if (root->m_scene == m_persistent.get())
        return;
    auto& roots = m_scene->roots;
    for (auto it = roots.begin(); it != roots.end(); ++it)
        if (it->get() == root) {
            m_persistent->roots.push_back(std::move(*it));
            roots.erase(it);
            root->attach_tree(this, m_persistent.get());
            return;
        }
}

void World::end_of_frame()
{
    // Destroys may destroy more in their callbacks: run until none is due.
    for (int round = 0; round < 16 && !m_destroy.empty(); ++round) {
        // Due entries move to a list of their own, because the callbacks below may add to
        // m_destroy. After 16 rounds the rest waits for the next frame, so objects that keep
        // creating and destroying others cannot stall this one.
        std::vector<PendingDestroy> due;
        auto keep_end = std::stable_partition(m_destroy.begin(), m_destroy.end(),
            [this](const PendingDestroy& d) { return d.due > m_time.game_time + 1e-9; });
        due.assign(std::make_move_iterator(keep_end), std::make_move_iterator(m_destroy.end()));
        m_destroy.erase(keep_end, m_destroy.end());
        if (due.empty())
            break;
        for (auto& d : due) {
            if (Object* o = d.object.get())
                destroy_now(*o);
            else if (Component* c = d.component.get())
                destroy_component_now(*c);
        }
    }
    step_async_loads();
    if (m_pending_load) {
        const int index = *m_pending_load;
        // Cleared first, so a load_scene() called while the new scene comes to life is kept for
        // the next frame.
        m_pending_load.reset();
        if (auto r = load_scene_now(index); !r)
            logger()->error("{}; scene '{}' runs on", r.error().message, m_scene->name);
    }
}

// The order matters: on_disable(), then on_destroy() if the component was ever awoken, then the
// erase that frees it. The object is fetched before that, and systems then see the list without
// the component.
void World::destroy_component_now(Component& c)
{
    if (c.m_destroyed)
        return;
    deactivate_component(c);
    if (c.m_awoken)
        guard(&c, "destroyed", [&c] { c.on_destroy(); });
    c.m_destroyed = true;
    Object& o = *c.m_object;
    auto& list = o.m_components;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            list.erase(it);
            break;
        }
    for (System* s : m_systems)
        s->components_changed(*this, o);
}

// Calls on_destroy() through the tree, parents first, but frees nothing; that is left to the
// caller. The mark set first hides the object from look-ups.
void World::finish_destroy(Object& o)
{
    o.m_destroy_pending = true;
    for (std::size_t i = 0; i < o.m_components.size(); ++i) {
        Component& c = *o.m_components[i];
        if (c.m_awoken && !c.m_destroyed)
            guard(&c, "destroyed", [&c] { c.on_destroy(); });
        c.m_destroyed = true;
    }
    for (std::size_t i = 0; i < o.m_children.size(); ++i)
        finish_destroy(*o.m_children[i]);
}

// Deactivates the whole tree while it is intact, then runs the on_destroy() callbacks, and frees
// it last, so callbacks do not meet a half-freed tree.
void World::destroy_now(Object& o)
{
    if (o.m_destroy_pending)
        return;
    on_deactivated(o);
    finish_destroy(o);
    kill_routines_of(o);
    if (o.m_parent) {
        auto owned = o.m_parent->detach_child(o);
        owned.reset();
        return;
    }
    for (Scene* s : { m_scene.get(), m_persistent.get() }) {
        auto& roots = s->roots;
        for (auto it = roots.begin(); it != roots.end(); ++it)
            if (it->get() == &o) {
                auto owned = std::move(*it);
                roots.erase(it);
                return;
            }
    }
}

// ---- look-ups ------------------------------------------------------------------

void World::for_each_object(const std::function<void(Object&)>& f) const
{
    // Visits inactive objects too; one marked for destruction is skipped with its children.
    // Indexed loops allow f to add objects.
    std::function<void(Object&)> walk = [&](Object& o) {
        if (o.m_destroy_pending)
            return;
        f(o);
        for (std::size_t i = 0; i < o.m_children.size(); ++i)
            walk(*o.m_children[i]);
    };
    for (const Scene* s : { m_scene.get(), m_persistent.get() })
        for (std::size_t i = 0; i < s->roots.size(); ++i)
            walk(*s->roots[i]);
}

Object* World::find_active(const std::function<bool(const Object&)>& pred) const
{
    // Depth first over the active objects, the active scene before the kept one.
    std::function<Object*(Object&)> walk = [&](Object& o) -> Object* {
        if (!o.m_active_in_hierarchy || o.m_destroy_pending)
            return nullptr;
        if (pred(o))
            return &o;
        for (auto& c : o.m_children)
            if (Object* r = walk(*c))
                return r;
        return nullptr;
    };
    for (const Scene* s : { m_scene.get(), m_persistent.get() })
        for (auto& r : s->roots)
            if (Object* o = walk(*r))
                return o;
    return nullptr;
}

Object* World::find_with_tag(std::string_view tag) const
{
    return find_active([tag](const Object& o) { return o.m_tag == tag; });
}

std::vector<Object*> World::find_all_with_tag(std::string_view tag) const
{
    std::vector<Object*> out;
    for_each_object([&](Object& o) {
        if (o.m_active_in_hierarchy && o.m_tag == tag)
            out.push_back(&o);
    });
    return out;
}

Object* World::find(std::string_view path) const
{
    if (Object* o = find_path_in(m_scene->roots, path))
        return o;
    return find_path_in(m_persistent->roots, path);
}

// Looks at active objects alone, unlike find_all(), which also returns components on inactive
// ones.
Component* World::find_first(const ClassInfo& cls) const
{
    Object* o = find_active([&cls](const Object& x) { return x.get_component(cls) != nullptr; });
    return o ? o->get_component(cls) : nullptr;
}

std::vector<Component*> World::find_all(const ClassInfo& cls) const
{
    std::vector<Component*> out;
    for_each_object([&](Object& o) {
        for (auto& c : o.m_components)
            if (!c->m_destroyed && c->m_class && c->m_class->is_a(cls))
                out.push_back(c.get());
    });
    return out;
}

// hi is excluded: random_range(0, 3) gives 0, 1 or 2. An empty or reversed range returns lo and
// draws nothing, so the seeded sequence does not advance.
int World::random_range(int lo, int hi)
{
    if (hi <= lo)
        return lo;
    return std::uniform_int_distribution<int>(lo, hi - 1)(m_random);
}

float World::random_range(float lo, float hi)
{
    if (!(hi > lo))
        return lo;
    return std::uniform_real_distribution<float>(lo, hi)(m_random);
}

// ---- scenes --------------------------------------------------------------------

void World::set_build_table(std::vector<BuildEntry> table, SceneSource source)
{
    m_build = std::move(table);
    m_source = std::move(source);
}

// The pointer leads into m_build and holds until set_build_table() replaces the table.
const BuildEntry* World::build_entry(int index) const
{
    for (const auto& e : m_build)
        if (e.index == index)
            return &e;
    return nullptr;
}

const BuildEntry* World::build_entry(std::string_view name) const
{
    for (const auto& e : m_build)
        if (e.name == name)
            return &e;
    return nullptr;
}

// Just notes the request; end_of_frame() does the load, so the caller's scene outlives the current
// callback. A later request in the same frame replaces this one.
bool World::load_scene(int index)
{
    if (!build_entry(index)) {
        logger()->error("scene index {} is not in the build table; scene '{}' runs on", index, m_scene->name);
        return false;
    }
    m_pending_load = index;
    return true;
}

bool World::load_scene(std::string_view name)
{
    const BuildEntry* e = build_entry(name);
    if (!e) {
        logger()->error("scene '{}' is not in the build table; scene '{}' runs on", name, m_scene->name);
        return false;
    }
    m_pending_load = e->index;
    return true;
}

std::shared_ptr<AsyncLoad> World::load_scene_async(int index)
{
    auto op = std::make_shared<AsyncLoad>();
    if (!build_entry(index)) {
        logger()->error("scene index {} is not in the build table; scene '{}' runs on", index, m_scene->name);
        op->failed = true;
        return op;
    }
    m_async.push_back(PendingAsync { index, op, nullptr });
    return op;
}

std::shared_ptr<AsyncLoad> World::load_scene_async(std::string_view name)
{
    const BuildEntry* e = build_entry(name);
    if (!e) {
        logger()->error("scene '{}' is not in the build table; scene '{}' runs on", name, m_scene->name);
        auto op = std::make_shared<AsyncLoad>();
        op->failed = true;
        return op;
    }
    return load_scene_async(e->index);
}

void World::step_async_loads()
{
    if (m_async.empty())
        return;
    // One load at a time, oldest first: prepare on one frame, activate on a
    // later one once allowed.
    PendingAsync& a = m_async.front();
    // One stage per frame: built with progress 0.9 in frame 10, activated in frame 11 at the
    // earliest. While allow_activation is off, the load stays in front and holds back those queued
    // behind it.
    if (!a.built) {
        const BuildEntry* e = build_entry(a.index);
        auto r = m_source ? m_source(*e) : fail("no scene source");
        if (!r) {
            logger()->error("{}; scene '{}' runs on", r.error().message, m_scene->name);
            a.op->failed = true;
            m_async.erase(m_async.begin());
            return;
        }
        a.built = std::move(*r);
        a.op->progress = 0.9f;
        return;
    }
    if (!a.op->allow_activation)
        return;
    // Taken out of the queue before apply_scene(), whose callbacks may queue another load and so
    // move the storage a refers to.
    auto op = a.op;
    auto scene = std::move(a.built);
    m_async.erase(m_async.begin());
    apply_scene(std::move(scene));
    op->progress = 1.0f;
    op->done = true;
}

// Loads at once, without waiting for the end of the frame. The new scene is built before the old
// one is touched, so a failure leaves the current scene running.
Result<void> World::load_scene_now(int index)
{
    const BuildEntry* e = build_entry(index);
    if (!e)
        return fail("scene index {} is not in the build table", index);
    if (!m_source)
        return fail("no scene source");
    auto r = m_source(*e);
    if (!r)
        return fail(r.error());
    apply_scene(std::move(*r));
    return {};
}

Result<void> World::load_scene_now(std::string_view name)
{
    const BuildEntry* e = build_entry(name);
    if (!e)
        return fail("scene '{}' is not in the build table", name);
    return load_scene_now(e->index);
}

// Separate passes, so that the on_disable() callbacks run before any root is marked destroyed;
// clear() then frees the trees.
void World::unload_scene(Scene& scene)
{
    for (auto& r : scene.roots)
        on_deactivated(*r);
    for (auto& r : scene.roots)
        finish_destroy(*r);
    for (auto& r : scene.roots)
        kill_routines_of(*r);
    scene.roots.clear();
}

// Replaces the active scene and leaves the kept one, with its routines, in place. Systems are told
// first, while the old objects still exist.
void World::apply_scene(std::unique_ptr<Scene> scene)
{
    for (System* s : m_systems)
        s->scene_changed(*this);
    unload_scene(*m_scene);
    // Routines of the unloaded objects have lost their object handle; their frames go now, not at
    // the next pass.
    std::erase_if(m_routines, [](RoutineEntry& r) {
        if (r.h && !r.object) {
            r.h.destroy();
            r.h = {};
        }
        return !r.h;
    });
    m_scene = std::move(scene);
    // Each root is attached before the first is activated, so callbacks that reach into another
    // root find it tied to this world.
    for (auto& r : m_scene->roots) {
        r->m_parent = nullptr;
        r->attach_tree(this, m_scene.get());
    }
    // By handle: a root may leave the list while it is created (keep_on_load).
    std::vector<Ref<Object>> roots;
    roots.reserve(m_scene->roots.size());
    for (auto& r : m_scene->roots)
        roots.emplace_back(*r);
    for (auto& r : roots)
        if (Object* o = r.get())
            on_activated(*o);
    logger()->info("scene {} '{}' loaded", m_scene->index, m_scene->name);
    if (on_scene_loaded)
        on_scene_loaded(*m_scene);
}

} // namespace engine
