// src/platform/core/behaviour.h
#pragma once

#include <string_view>

#include "platform/core/reflection.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"

namespace engine {

// The other side of a trigger or collision contact.
struct Contact {
    Ref<Component> collider; // the other collider
    Ref<Object> other; // the other collider's object
    Ref<Component> rigid_body; // its attached body (on its object or a parent), may be empty
    Vec3 point { 0.0f };
    const std::string& tag() const;
};

// The contact hooks, in the order of their bits in Behaviour::implements().
enum class ContactHook {
    TriggerEnter,
    TriggerStay,
    TriggerExit,
    CollisionEnter,
    CollisionStay,
    CollisionExit
};

// A game script attached to an object. The engine calls the hooks at the
// moments of the lifecycle (created, becomes active, first runs, every step,
// every frame, after every frame, becomes inactive, destroyed); every call
// runs inside the error boundary.
class Behaviour : public Component {
public:
    Behaviour() = default;
    // A copy is a new behaviour: not started and not in the running list.
    Behaviour(const Behaviour& other)
        : Component(other)
    {
    }

    // False once the hook's default ran: the class does not implement it, and
    // contact delivery skips it from then on.
    bool implements(ContactHook hook) const { return m_contact_hooks & (1u << static_cast<unsigned>(hook)); }

protected:
    virtual void on_start() { }
    // The defaults mark the hook unused so the loops skip it from then on.
    virtual void on_step();
    virtual void on_frame();
    virtual void on_late_frame();
    virtual void on_trigger_enter(const Contact&);
    virtual void on_trigger_stay(const Contact&);
    virtual void on_trigger_exit(const Contact&);
    virtual void on_collision_enter(const Contact&);
    // Every physics step while two solid colliders keep touching.
    virtual void on_collision_stay(const Contact&);
    virtual void on_collision_exit(const Contact&);
    virtual void on_focus(bool) { }

    // ---- services for scripts ----
    const Time& time() const;
    // Runs a registered operation of this behaviour after `delay` game seconds.
    void invoke(std::string_view operation, float delay);
    // Starts a routine on this object (a script error if it is inactive).
    void start_routine(Routine routine);
    // Sends a message to this behaviour's object.
    void send(std::string_view operation) const { object().send(operation); }

private:
    friend class World;
    enum : unsigned { kStep = 1, kFrame = 2, kLate = 4 };
    unsigned m_hooks = kStep | kFrame | kLate; // cleared by the default hooks
    unsigned m_contact_hooks = 0x3f; // one bit per ContactHook, cleared likewise
    bool m_started = false;
    bool m_start_queued = false;
    int m_slot = -1; // index in the world's running list
};

} // namespace engine
