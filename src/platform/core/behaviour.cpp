/*
 * Gives each script hook a default body that clears its own bit in the behaviour's masks, so a
 * hook the class does not override costs one call. Timing, delayed operations and routines are
 * forwarded to the world.
 */
#include "platform/core/behaviour.h"

#include "platform/core/world.h"

namespace engine {

const std::string& Contact::tag() const
{
    // Static because the function returns a reference, which must outlive the call when the other
    // object is gone.
    static const std::string none = "Untagged";
    const Object* o = other.get();
    return o ? o->tag() : none;
}

// An override that calls this base version clears the bit too.
void Behaviour::on_step()
{
    m_hooks &= ~kStep;
}
void Behaviour::on_frame()
{
    m_hooks &= ~kFrame;
}
void Behaviour::on_late_frame()
{
    m_hooks &= ~kLate;
}

namespace {
unsigned bit(ContactHook hook)
{
    // CollisionEnter is 3, giving 8; clearing it turns 0x3f into 0x37.
    return 1u << static_cast<unsigned>(hook);
}
} // namespace

void Behaviour::on_trigger_enter(const Contact&)
{
    m_contact_hooks &= ~bit(ContactHook::TriggerEnter);
}
void Behaviour::on_trigger_stay(const Contact&)
{
    m_contact_hooks &= ~bit(ContactHook::TriggerStay);
}
void Behaviour::on_trigger_exit(const Contact&)
{
    m_contact_hooks &= ~bit(ContactHook::TriggerExit);
}
void Behaviour::on_collision_enter(const Contact&)
{
    m_contact_hooks &= ~bit(ContactHook::CollisionEnter);
}
void Behaviour::on_collision_stay(const Contact&)
{
    m_contact_hooks &= ~bit(ContactHook::CollisionStay);
}
void Behaviour::on_collision_exit(const Contact&)
{
    m_contact_hooks &= ~bit(ContactHook::CollisionExit);
}

const Time& Behaviour::time() const
{
    return world().time();
}

void Behaviour::invoke(std::string_view operation, float delay)
{
    world().schedule(*this, operation, delay);
}

void Behaviour::start_routine(Routine routine)
{
    world().start_routine(*this, std::move(routine));
}

} // namespace engine
