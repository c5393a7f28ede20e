#include "platform/core/behaviour.h"

#include "platform/core/world.h"

namespace engine {

const std::string& Contact::tag() const
{
    static const std::string none = "Untagged";
    const Object* o = other.get();
    return o ? o->tag() : none;
}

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
