// src/platform/content/scene_loader.h
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/json/json.h"

namespace engine::content {

// The content folder: the build table (build.json), scene files and
// template files. Every load is validated whole before anything is built
// into the world: a file with an error loads nothing, and each error names
// the file, the line, the object path and the field.
class ContentLibrary {
public:
    static Result<ContentLibrary> open(const std::filesystem::path& content_dir);

    const std::filesystem::path& root() const { return m_root; }
    const std::vector<BuildEntry>& build_table() const { return m_build; }

    // Builds a scene's objects without running any lifecycle call.
    Result<std::unique_ptr<Scene>> load_scene(const BuildEntry& entry);
    // A template's root object, loaded once and kept for the process.
    Result<Object*> load_template(const std::string& relative_path);
    // A SceneSource for World::set_build_table.
    SceneSource scene_source();

    // Checks the build table, every scene in it and every template under
    // templates/; returns every error found (empty: all good).
    std::vector<std::string> validate_all();

private:
    explicit ContentLibrary(std::filesystem::path root)
        : m_root(std::move(root))
    {
    }
    Result<std::vector<std::unique_ptr<Object>>> build_file(
        const std::string& relative_path, bool is_template);

    std::filesystem::path m_root;
    std::vector<BuildEntry> m_build;
    // Templates stay loaded (held by unique_ptr) so Ref<Object> to them stays valid.
    std::map<std::string, std::unique_ptr<Object>> m_templates;
    std::vector<std::string> m_loading; // template files being loaded (cycle check)
};

} // namespace engine::content
