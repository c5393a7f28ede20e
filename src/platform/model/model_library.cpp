/*
 * Looks up .glb models by their path relative to a content folder and keeps each outcome, loaded
 * or failed, in one map under the exact string asked for, so a repeated request runs neither the
 * checks nor the load again.
 */
#include "platform/model/model_library.h"

namespace engine::model {

ModelLibrary::ModelLibrary(std::filesystem::path content_dir)
    : m_root(std::move(content_dir))
{
}

Result<std::shared_ptr<const ModelData>> ModelLibrary::get(const std::string& rel)
{
    if (auto it = m_models.find(rel); it != m_models.end())
        return it->second;
    Result<std::shared_ptr<const ModelData>> r = [&]() -> Result<std::shared_ptr<const ModelData>> {
        if (rel.empty())
            return fail("no model file is named");
        // Any two dots in a row refuse the name, so "bus..old.glb" fails just as "../bus.glb"
        // does.
        if (rel.find("..") != std::string::npos || std::filesystem::path(rel).is_absolute())
            return fail("{} is outside the content folder", rel);
        if (std::filesystem::path(rel).extension() != ".glb")
            return fail("{} is not a .glb file", rel);
        auto data = load_glb(m_root / rel, rel);
        if (!data)
            return fail(data.error());
        return std::make_shared<const ModelData>(std::move(*data));
    }();
    return m_models.emplace(rel, std::move(r)).first->second;
}

} // namespace engine::model
