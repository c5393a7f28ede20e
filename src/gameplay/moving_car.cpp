#include "gameplay/moving_car.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "gameplay/mission.h"
#include "platform/core/world.h"
#include "state/GameManager1.h"

namespace game {
namespace {
constexpr float kDestroyDelay = 0.7f; // game seconds from the touch to the explosion
constexpr float kReturnDelay = 10.0f; // game seconds the car stays away
constexpr float kRetryDelay = 1.0f; // while its place is taken
constexpr int kMinSpeed = 6, kMaxSpeed = 13; // m/s, inclusive

void check_car(const moving_car& car, std::vector<engine::ContentIssue>& out)
{
    if (car.clearance < 0.0f)
        out.push_back({ "clearance", "must be 0 or more" });
    if (car.drons_moves_point.empty())
        return; // parked: it stands where it is placed
    if (car.start_point < 0 || car.start_point >= car.drons_moves_point.length())
        out.push_back({ "start_point",
            fmt::format("{} is not a waypoint index (0 to {})", car.start_point,
                car.drons_moves_point.length() - 1) });
    else if (!car.drons_moves_point[car.start_point])
        out.push_back({ "start_point", "names an empty waypoint entry" });
}
} // namespace

void moving_car::reflect(engine::ClassBuilder<moving_car>& c)
{
    c.field("drons_moves_point", &moving_car::drons_moves_point)
        .field("start_point", &moving_car::start_point)
        .field("speed", &moving_car::speed)
        .field("count", &moving_car::count)
        .field("temp", &moving_car::temp)
        .field("explosion_particle", &moving_car::explosion_particle)
        .field("explosion_sound", &moving_car::explosion_sound)
        .field("clearance", &moving_car::clearance)
        .operation("dron_mosqitue_move", &moving_car::dron_mosqitue_move)
        .operation("destroy_car", &moving_car::destroy_car)
        .operation("again_instial", &moving_car::again_instial)
        .static_field("stop_moving", &moving_car::stop_moving)
        .check_content(check_car);
}

void moving_car::on_start()
{
    m_adsource = object().get_component<engine::audio::AudioSource>();
    if (drons_moves_point.empty())
        return;
    count = start_point;
    temp = drons_moves_point[start_point];
    object().transform().set_position(temp->transform().position());
    object().transform().set_rotation(temp->transform().rotation());
}

void moving_car::on_step()
{
    if (stop_moving && temp && !m_hit)
        dron_mosqitue_move();
}

void moving_car::dron_mosqitue_move()
{
    speed = static_cast<float>(world().random_range(kMinSpeed, kMaxSpeed + 1));
    engine::Transform& t = object().transform();
    const engine::Vec3 target = temp->transform().position();
    const engine::Vec3 to = target - t.position();
    const float step = speed * time().fixed_delta;
    const float left = glm::length(to);
    t.set_position(left <= step ? target : t.position() + to * (step / left));
    const engine::Vec3 d = t.position() - target;
    if (glm::dot(d, d) >= 1e-10f)
        return;
    t.set_rotation(temp->transform().rotation());
    if (++count >= drons_moves_point.length())
        count = 0;
    if (const auto& next = drons_moves_point[count])
        temp = next;
}

void moving_car::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() == "car" && GameManager1::is_light_red)
        stop_moving = false;
}

void moving_car::on_trigger_stay(const engine::Contact& contact)
{
    if (contact.tag() == "car" && !GameManager1::is_light_red)
        stop_moving = true;
}

void moving_car::on_collision_enter(const engine::Contact& contact)
{
    if (contact.tag() != "Player")
        return;
    // A hit car stands until it explodes: driving on, the kinematic car would
    // shove the bus for 0.7 s, metres off its road.
    m_hit = true;
    invoke("destroy_car", kDestroyDelay);
}

void moving_car::on_collision_exit(const engine::Contact& contact)
{
    if (contact.tag() == "Player")
        stop_moving = true;
}

void moving_car::destroy_car()
{
    // Touched again before it exploded: the car is already gone and comes
    // back once, not once per touch.
    if (!object().active_self())
        return;
    m_hit = false; // back, it drives on
    engine::audio::AudioSource* source = m_adsource.get();
    if (explosion_particle) {
        engine::Object& effect = world().instantiate(
            *explosion_particle, object().transform().position(), engine::Quat(1, 0, 0, 0));
        // The car's own source falls silent as the car goes, dropping the
        // clip: the effect's source, where it has one, outlives it.
        if (auto* s = effect.get_component<engine::audio::AudioSource>())
            source = s;
    }
    if (source)
        source->play_one_shot(explosion_sound);
    mission::logger()->info("{}: traffic car destroyed", object().path());
    object().set_active(false);
    invoke("again_instial", kReturnDelay);
}

bool moving_car::place_is_clear() const
{
    const engine::Vec3 here = object().transform().position();
    for (const engine::Object* player : world().find_all_with_tag("Player")) {
        engine::Vec3 d = player->transform().position() - here;
        d.y = 0.0f;
        if (glm::dot(d, d) < clearance * clearance)
            return false;
    }
    return true;
}

void moving_car::again_instial()
{
    if (!place_is_clear()) {
        invoke("again_instial", kRetryDelay);
        return;
    }
    object().set_active(true);
}

} // namespace game
