// src/platform/model/components.h
#pragma once

#include <memory>
#include <string>

#include "platform/core/reflection.h"
#include "platform/model/model.h"

namespace engine::model {

// Places a model file on its object. When the scene loads, each node of the
// file becomes a child object named as in the file (so content and scripts
// reach "Bus/WheelFL" or hide "LampRed"), drawn by a ModelPart; "COL_" and
// "COLH_" nodes become a BoxCollider or a convex MeshCollider (static unless
// a body or vehicle above them owns them).
class Model final : public Component {
public:
    std::string model; // content-relative path, "models/bus_city.glb"
    Color color { 1, 1, 1, 1 }; // the tint of the file's "paint" material
    bool castShadows = true;
    bool colliders = true; // add the file's collision shapes
    Vec3 offset { 0.0f }; // where the model's origin sits in the object's frame, m

    static void reflect(ClassBuilder<Model>& c);

    // The file as loaded (a placeholder if it did not load); null before the
    // scene loader has placed it.
    const std::shared_ptr<const ModelData>& data() const { return m_data; }
    // The path the nodes below were made from ("" before).
    const std::string& placed() const { return m_placed; }
    void set_placed(std::string path, std::shared_ptr<const ModelData> data);

private:
    std::shared_ptr<const ModelData> m_data;
    std::string m_placed;
};

// One drawn node of a placed model: the model's mesh at this object's world
// matrix, tinted and shadowed as the nearest Model above it says.
class ModelPart final : public Component {
public:
    ModelPart() = default;
    ModelPart(std::shared_ptr<const ModelData> data, int mesh);
    ModelPart(const ModelPart& other);

    static void reflect(ClassBuilder<ModelPart>& c);

    const ModelData* data() const { return m_data.get(); }
    const std::shared_ptr<const ModelData>& shared_data() const { return m_data; }
    int mesh_index() const { return m_mesh; }
    // The mesh, or nullptr for a part without one.
    const MeshData* mesh() const;
    // The Model this part belongs to (nearest above it), or nullptr.
    const Model* owner() const;

private:
    void on_awake() override;
    std::shared_ptr<const ModelData> m_data;
    int m_mesh = -1;
    Ref<Model> m_owner; // found when first active; a copy finds its own
};

void register_classes(Registry& r);

} // namespace engine::model
