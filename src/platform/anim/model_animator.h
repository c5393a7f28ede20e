// src/platform/anim/model_animator.h
#pragma once

#include <string>
#include <vector>

#include "platform/core/reflection.h"

namespace engine::model {
struct Animation;
struct ModelData;
} // namespace engine::model

namespace engine::anim {

// Plays one of the file's animations (a character's "walk") on the node
// objects of the Model on the same object: each channel moves or turns the
// child object of that node. Unscaled time keeps it going while the game is
// paused (people walk on while the menu is up).
class ModelAnimator final : public Component {
public:
    std::string clip = "walk";
    float speed = 1.0f; // times the file's own pace
    bool playing = true;
    bool loop = true; // false: holds the last pose at the end
    bool unscaledTime = false;

    ModelAnimator() = default;
    ModelAnimator(const ModelAnimator& other); // a copy binds its own nodes

    static void reflect(ClassBuilder<ModelAnimator>& c);

    void play(); // from where it stands
    void stop(); // holds the pose
    // Plays another clip of the same file from its start.
    void play_clip(std::string name);
    float time() const { return m_time; } // seconds into the clip

    // Moves the clip on by dt seconds (times speed) and poses the nodes. A
    // clip the file lacks is a script error (once; it then stops).
    void update(float dt);

private:
    void bind();
    const model::Animation* m_bound = nullptr;
    std::string m_bound_clip;
    const model::ModelData* m_bound_data = nullptr;
    std::vector<Ref<Object>> m_nodes; // per channel
    std::vector<bool> m_root; // per channel: a root node, moved by the Model's offset
    float m_time = 0.0f;
};

} // namespace engine::anim
