// src/platform/model/model_library.h
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/model/model.h"

namespace engine::model {

// The content folder's model files, each read once per run when first asked
// for ("models/bus_city.glb"). A file that does not load is remembered too,
// with its error, so a broken file is read once however often it is named.
class ModelLibrary {
public:
    explicit ModelLibrary(std::filesystem::path content_dir);

    // The loaded model, shared by everything that places it.
    Result<std::shared_ptr<const ModelData>> get(const std::string& relative_path);

    // Models read so far (loaded or not).
    std::size_t size() const { return m_models.size(); }

private:
    std::filesystem::path m_root;
    std::map<std::string, Result<std::shared_ptr<const ModelData>>, std::less<>> m_models;
};

} // namespace engine::model
