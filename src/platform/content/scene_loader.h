// src/platform/content/scene_loader.h
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/json/json.h"
#include "platform/model/model_library.h"

namespace engine::content {

// The content folder: the build table (build.json), scene files, template
// files and the remote configuration defaults. Every load is validated whole
// before anything is built into the world: a file with an error loads
// nothing, and each error names the file and line ("file:line: ..."), then
// the object path and the field where there are some.
class ContentLibrary {
public:
    static Result<ContentLibrary> open(const std::filesystem::path& content_dir);

    ContentLibrary(ContentLibrary&&) noexcept;
    ContentLibrary& operator=(ContentLibrary&&) noexcept;
    ~ContentLibrary();

    const std::filesystem::path& root() const { return m_root; }
    const std::vector<BuildEntry>& build_table() const { return m_build; }

    // Builds a scene's objects without running any lifecycle call.
    Result<std::unique_ptr<Scene>> load_scene(const BuildEntry& entry);
    // A template's root object, loaded once and kept for the process. A
    // template that declares parameters has no root of its own to give: only
    // an instance in a scene or template binds them.
    Result<Object*> load_template(const std::string& relative_path);
    // A SceneSource for World::set_build_table.
    SceneSource scene_source();
    // The model files of this content folder, each read once per run.
    model::ModelLibrary& models() { return *m_models; }

    // Checks the build table, every scene in it, every template under
    // templates/ and remote_config.json; returns every error found, one line
    // each (empty: all good).
    std::vector<std::string> validate_all();

    struct Template; // a loaded template file: its root, parameters and the fields they set

private:
    struct Built;
    class FileBuilder;

    explicit ContentLibrary(std::filesystem::path root);
    Built build_file(const std::string& relative_path, bool is_template);
    // The loaded template, or the errors that stop it loading (kept, so a
    // broken template is read once however often it is referred to).
    Result<const Template*> load_template_file(const std::string& relative_path);
    // The build table line that names a scene entry (0 if unknown).
    int build_line(const BuildEntry& entry) const;

    std::filesystem::path m_root;
    std::vector<BuildEntry> m_build;
    std::vector<int> m_build_lines; // build.json line of each entry
    // Templates stay loaded (held by unique_ptr) so Ref<Object> to them stays valid.
    std::map<std::string, std::unique_ptr<Template>> m_templates;
    std::map<std::string, std::vector<std::string>> m_broken; // template file -> its errors
    std::vector<std::string> m_loading; // template files being loaded (cycle check)
    std::unique_ptr<model::ModelLibrary> m_models;
    // A model that does not load, or a node a file names that its model
    // lacks, is an error for validate_all but not for a running game, which
    // logs it and shows a placeholder; validate_all turns the logging off.
    bool m_log_model_errors = true;
};

// Checks remote_config.json's form, as the remote configuration reads it: an
// object of booleans by key. Errors read "<display_name>:<line>: ...".
std::vector<std::string> check_remote_config(
    const std::filesystem::path& file, std::string_view display_name);

} // namespace engine::content
