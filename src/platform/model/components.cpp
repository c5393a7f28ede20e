/*
 * Registers the two components with the reflection system and lets a part find its Model, first
 * through the reference kept at awake, then by a search through the parents.
 */
#include "platform/model/components.h"

namespace engine::model {

void Model::reflect(ClassBuilder<Model>& c)
{
    c.field("model", &Model::model)
        .field("color", &Model::color)
        .field("castShadows", &Model::castShadows)
        .field("colliders", &Model::colliders)
        .field("offset", &Model::offset);
}

void Model::set_placed(std::string path, std::shared_ptr<const ModelData> data)
{
    m_placed = std::move(path);
    m_data = std::move(data);
}

ModelPart::ModelPart(std::shared_ptr<const ModelData> data, int mesh)
    : m_data(std::move(data))
    , m_mesh(mesh)
{
}

ModelPart::ModelPart(const ModelPart& other)
    : Component(other)
    , m_data(other.m_data)
    , m_mesh(other.m_mesh)
{
}

// Nothing is registered, since the data and the mesh index come in through the constructors alone.
void ModelPart::reflect(ClassBuilder<ModelPart>&) { }

const MeshData* ModelPart::mesh() const
{
    // The default index -1 must be caught before the cast, which would turn it into a huge
    // unsigned number.
    if (!m_data || m_mesh < 0 || static_cast<std::size_t>(m_mesh) >= m_data->meshes.size())
        return nullptr;
    return &m_data->meshes[static_cast<std::size_t>(m_mesh)];
}

const Model* ModelPart::owner() const
{
    // The reference is empty until on_awake has run, so an earlier call takes the search below.
    if (const Model* m = m_owner.get())
        return m;
    return object().get_component_in_parent<Model>();
}

void ModelPart::on_awake()
{
    if (Model* m = object().get_component_in_parent<Model>())
        m_owner = Ref<Model>(m);
}

void register_classes(Registry& r)
{
    r.add<Model>("Model");
    r.add<ModelPart>("ModelPart");
}

} // namespace engine::model
