// src/platform/core/world.h
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/input.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"
#include "platform/json/result.h"

namespace engine {

// A loaded scene: its build-table entry and its root objects.
struct Scene {
    int index = -1;
    std::string name;
    std::vector<std::unique_ptr<Object>> roots;
};

struct BuildEntry {
    int index;
    std::string name;
    std::string file; // relative to the content folder
};

// Builds a scene's objects from content without running any lifecycle call;
// an error leaves nothing behind.
using SceneSource = std::function<Result<std::unique_ptr<Scene>>(const BuildEntry&)>;

// An asynchronous scene load: progress runs to 0.9 while the scene is
// prepared, waits there while activation is held back, and reads 1 once
// the scene is active.
struct AsyncLoad {
    float progress = 0.0f;
    bool allow_activation = true;
    bool done = false;
    bool failed = false;
};

// An engine subsystem called at its phases of the frame (platform input,
// physics, UI and input, animation, rendering, presenting). Registered by the
// platform at start-up.
class System {
public:
    virtual ~System() = default;
    // First in the frame, with the real frame time: platform events into the
    // input state, services' real-time clocks.
    virtual void begin_frame(World&, double /*real_dt*/) { }
    virtual void physics_step(World&, float /*dt*/) { }
    virtual void input(World&) { }
    virtual void animate(World&, float /*dt*/) { }
    virtual void render(World&) { }
    // A component is about to be destroyed or its scene unloaded.
    virtual void scene_changed(World&) { }
    // Last in the frame, after deferred destroys and scene loads: present
    // the picture, spend the frame's input edges.
    virtual void end_frame(World&) { }
    // A component was added to an object of the world, or destroyed and
    // removed from it (not called when the whole object goes).
    virtual void components_changed(World&, Object&) { }
    // The game's window or page gained or lost the player's focus.
    virtual void focus_changed(World&, bool /*focused*/) { }
};

namespace detail {
template <class T> struct TypeKey {
    static constexpr char id = 0;
};
} // namespace detail

struct WorldOptions {
    float fixed_step = 0.02f;
    std::uint64_t seed = 1;
};

// The running game: scenes, lifecycle, frame loop, time, timed callbacks,
// routines and look-ups. One per process; everything runs on its thread.
class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;

    // One frame of the loop: real_dt seconds of real time (capped at 1/3 s).
    void frame(double real_dt);

    InputState& input() { return m_input; }
    const InputState& input() const { return m_input; }
    Time& time() { return m_time; }
    const Time& time() const { return m_time; }
    // A negative scale is taken as 0.
    void set_time_scale(float scale);

    // ---- objects ----
    // A new empty object in the active scene (or under parent).
    Object& create_object(std::string name, Object* parent = nullptr);
    // Copies a template or live object (with its children and components),
    // remapping references inside the copy; created/becomes-active run for the
    // active copies before it returns.
    Object& instantiate(const Object& source, Object* parent = nullptr);
    Object& instantiate(const Object& source, Vec3 position, Quat rotation, Object* parent = nullptr);
    // Deferred to the end of the frame (or after delay game seconds).
    void destroy(Object& object, float delay = 0.0f);
    void destroy(Component& component);
    // The object (a root) survives scene loads.
    void keep_on_load(Object& object);

    // ---- look-ups ----
    Object* find_with_tag(std::string_view tag) const;
    std::vector<Object*> find_all_with_tag(std::string_view tag) const;
    // A path of names from a root ("Canvas/panel/play"); inactive objects too.
    Object* find(std::string_view path) const;
    Component* find_first(const ClassInfo& cls) const; // among active objects
    template <class T> T* find_first() const { return static_cast<T*>(find_first(registry().get<T>())); }
    // Every live object carrying a component of the class, active or not.
    std::vector<Component*> find_all(const ClassInfo& cls) const;
    // Visits every live object of the loaded scenes in tree order.
    void for_each_object(const std::function<void(Object&)>& f) const;

    // ---- scenes ----
    void set_build_table(std::vector<BuildEntry> table, SceneSource source);
    const std::vector<BuildEntry>& build_table() const { return m_build; }
    const BuildEntry* build_entry(int index) const;
    const BuildEntry* build_entry(std::string_view name) const;
    // Takes effect at the end of this frame. Unknown: logged, the scene runs on.
    bool load_scene(int index);
    bool load_scene(std::string_view name);
    std::shared_ptr<AsyncLoad> load_scene_async(int index);
    std::shared_ptr<AsyncLoad> load_scene_async(std::string_view name);
    // Loads a scene now, outside the frame loop (start-up, tests).
    Result<void> load_scene_now(int index);
    Result<void> load_scene_now(std::string_view name);
    const Scene& active_scene() const { return *m_scene; }
    Scene& active_scene() { return *m_scene; }
    const Scene& persistent_scene() const { return *m_persistent; }
    // Called after each scene load completes (checkpoint the store, say).
    std::function<void(const Scene&)> on_scene_loaded;

    // ---- scripts ----
    // Runs a callback inside the error boundary; false if it failed.
    template <class F> bool guard(const Component* c, std::string_view callback, F&& f)
    {
        try {
            std::forward<F>(f)();
            return true;
        } catch (...) {
            record_failure(c, callback, std::current_exception());
            return false;
        }
    }
    // Logs a callback's failure with the scene, object, class and callback;
    // an empty reference is named by its field (describe_failure).
    void record_failure(const Component* c, std::string_view callback, std::exception_ptr error);
    bool call(Component& c, const OpInfo& op, const Arg& arg, std::string_view how = "operation");
    // Calls a registered operation by name; unknown names are script errors.
    bool call(Component& c, std::string_view operation, const Arg& arg = {});
    void schedule(Behaviour& b, std::string_view operation, float delay);
    void start_routine(Behaviour& b, Routine routine);
    void send(const Object& o, std::string_view operation, const Arg& arg) const;
    // Delivers a trigger or collision hook to the behaviours of an object.
    using ContactHook = engine::ContactHook;
    void deliver_contact(Object& to, ContactHook hook, const Contact& contact);
    // Delivers it to one behaviour (skipped while destroyed or its object is
    // inactive); false once the behaviour is known not to implement it.
    bool deliver_contact(Behaviour& to, ContactHook hook, const Contact& contact);
    // A focus change: to the systems, then to every running behaviour.
    void deliver_focus(bool focused);
    const std::vector<std::string>& script_errors() const { return m_errors; }
    void clear_script_errors() { m_errors.clear(); }

    // ---- systems and services ----
    // Keeps an engine system or service for the world's lifetime, found by
    // its type; a System also joins the frame's phases (in the order added).
    // Destroyed in reverse order after the scenes are unloaded, so the last
    // lifecycle calls still reach them. Adding a second of one type replaces
    // the look-up, not the first one's lifetime.
    template <class T> T& add(std::unique_ptr<T> owned)
    {
        T& ref = *owned;
        System* system = nullptr;
        if constexpr (std::is_base_of_v<System, T>)
            system = &ref;
        m_owned.push_back(Owned { &detail::TypeKey<T>::id, &ref, system,
            std::unique_ptr<void, void (*)(void*)>(
                owned.release(), [](void* p) { delete static_cast<T*>(p); }) });
        if (system)
            add_system(*system);
        return ref;
    }
    template <class T, class... A> T& emplace(A&&... args)
    {
        return add(std::make_unique<T>(std::forward<A>(args)...));
    }
    // The latest one of that type, or nullptr: optional services are absent.
    template <class T> T* get() const
    {
        for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it)
            if (it->key == &detail::TypeKey<T>::id)
                return static_cast<T*>(it->ptr);
        return nullptr;
    }
    // Joins the frame's phases; a system already there is not added twice.
    void add_system(System& system);
    void remove_system(System& system);
    // Ends the platform loop after this frame (the window closed, the game quit).
    void request_quit() { m_quit = true; }
    bool quit_requested() const { return m_quit; }

    // ---- engine ----
    std::mt19937_64& random() { return m_random; }
    // Uniform integer in [lo, hi); hi <= lo gives lo.
    int random_range(int lo, int hi);
    float random_range(float lo, float hi);
    std::size_t pending_timers() const { return m_timers.size(); }
    std::size_t running_routines() const { return m_routines.size(); }

    // Lifecycle plumbing used by Object and Component.
    void on_activated(Object& root);
    void on_deactivated(Object& root);
    void on_component_added(Component& c);
    void on_enabled_changed(Component& c);

private:
    struct Timer {
        Ref<Behaviour> target;
        const OpInfo* op;
        double due;
        std::uint64_t seq;
    };
    struct RoutineEntry {
        Ref<Behaviour> owner;
        Ref<Object> object;
        Routine::handle h;
        double due = 0;
        bool waits_step = false;
        std::uint64_t started_frame = 0;
    };

    Object* find_active(const std::function<bool(const Object&)>& pred) const;
    void run_pending_starts();
    void activate_component(Component& c);
    void deactivate_component(Component& c);
    void queue_start(Behaviour& b);
    void add_running(Behaviour& b);
    void remove_running(Behaviour& b);
    void compact_running();
    void run_hook(unsigned hook);
    void physics_steps();
    void run_timers();
    void run_routines(bool step);
    bool resume(RoutineEntry& e); // false: the routine ended
    void kill_routines_of(const Object& root);
    void end_of_frame();
    void destroy_now(Object& o);
    void destroy_component_now(Component& c);
    void finish_destroy(Object& o);
    void apply_scene(std::unique_ptr<Scene> scene);
    void unload_scene(Scene& scene);
    void step_async_loads();
    void record_error(const Component* c, std::string_view callback, std::string_view what);

    Time m_time;
    InputState m_input;
    double m_step_accumulator = 0;
    std::mt19937_64 m_random;
    std::unique_ptr<Scene> m_scene;
    std::unique_ptr<Scene> m_persistent;
    std::vector<BuildEntry> m_build;
    SceneSource m_source;
    std::optional<int> m_pending_load;
    struct PendingAsync {
        int index;
        std::shared_ptr<AsyncLoad> op;
        std::unique_ptr<Scene> built;
    };
    std::vector<PendingAsync> m_async;

    std::vector<Behaviour*> m_running; // started, active and enabled
    bool m_running_dirty = false;
    std::vector<Ref<Behaviour>> m_pending_start;
    std::vector<Timer> m_timers;
    std::uint64_t m_timer_seq = 0;
    std::vector<RoutineEntry> m_routines;
    std::vector<RoutineEntry> m_new_routines;
    bool m_in_routines = false;
    struct PendingDestroy {
        Ref<Object> object;
        Ref<Component> component;
        double due;
    };
    std::vector<PendingDestroy> m_destroy;
    std::vector<System*> m_systems;
    std::vector<std::string> m_errors;
    bool m_quit = false;
    struct Owned {
        const void* key;
        void* ptr;
        System* system; // also in m_systems
        std::unique_ptr<void, void (*)(void*)> hold;
    };
    std::vector<Owned> m_owned;
};

} // namespace engine
