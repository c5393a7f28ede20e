// The sound's automation op: the sources playing now and the one-shots
// played since the previous call.
#include "platform/audio/audio_components.h"
#include "platform/audio/audio_device.h"
#include "platform/automation/automation.h"

namespace engine::audio {

// The handler keeps a reference to the world, so the world must outlive it. Systems are looked up
// on each call and need not exist at registration.
void add_automation_ops(automation::Protocol& protocol, World& world)
{
    using content::Node;
    protocol.add("audio", [&world](const Node&) -> Result<Node> {
        AudioSystem* system = world.get<AudioSystem>();
        if (!system)
            return fail("there is no sound in this game");
        Node sources = Node::array();
        // Includes sources whose play() is still waiting for the next render pass.
        for (const auto& s : system->playing(world)) {
            Node e = Node::object();
            e.set("path", s.path);
            e.set("clip", s.clip);
            e.set("volume", s.volume);
            e.set("pitch", s.pitch);
            e.set("loop", s.loop);
            sources.push(std::move(e));
        }
        Node shots = Node::array();
        // Taking the list also empties it, so two clients polling this op would each see only part
        // of the one-shots.
        for (const auto& r : system->mixer().take_one_shots()) {
            Node e = Node::object();
            e.set("clip", r.clip);
            e.set("volume", r.volume);
            shots.push(std::move(e));
        }
        Node n = Node::object();
        n.set("playing", std::move(sources));
        n.set("one_shots", std::move(shots));
        // False when the game runs on the mixer alone; both lists are still filled then.
        n.set("device", world.get<AudioDevice>() != nullptr);
        return n;
    });
}

} // namespace engine::audio
