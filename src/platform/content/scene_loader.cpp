#include "platform/content/scene_loader.h"

#include <algorithm>
#include <functional>
#include <set>

#include "platform/core/log.h"

namespace engine::content {
namespace {

constexpr std::size_t kMaxReported = 20;

// Collects every error of one file and the references to resolve once all of
// its objects exist.
class FileContext final : public LoadContext {
public:
    struct Deferred {
        const Node* at;
        std::string object_path;
        std::string field;
        std::function<Result<void>(Object*)> assign;
    };

    explicit FileContext(std::string file)
        : m_file(std::move(file))
    {
    }

    void defer_object(const Node& at, std::function<Result<void>(Object*)> assign) override
    {
        deferred.push_back(Deferred { &at, object_path, field, std::move(assign) });
    }

    Error error_at(const Node& at, std::string_view what) const override
    {
        std::string where = fmt::format("{}:{}", m_file, at.line());
        if (!object_path.empty())
            where += ": " + object_path;
        if (!field.empty())
            where += ": " + field;
        return Error { fmt::format("{}: {}", where, what) };
    }

    void add(Error e) { errors.push_back(std::move(e.message)); }
    void add_at(const Node& at, std::string_view what) { add(error_at(at, what)); }

    std::string object_path;
    std::string field;
    std::vector<std::string> errors;
    std::vector<Deferred> deferred;

private:
    std::string m_file;
};

const std::set<std::string, std::less<>> kObjectKeys
    = { "name", "tag", "active", "position", "rotation", "scale", "components", "children", "template" };

} // namespace

Result<ContentLibrary> ContentLibrary::open(const std::filesystem::path& content_dir)
{
    ContentLibrary lib(content_dir);
    const auto file = content_dir / "build.json";
    auto doc = parse_file(file, "build.json");
    if (!doc)
        return fail(doc.error());
    const Node* scenes = doc->find("scenes");
    if (!scenes || !scenes->is_array())
        return fail("build.json:{}: expected {{\"scenes\": [...]}}", doc->line());
    std::set<int> indices;
    std::set<std::string> names;
    for (const Node& s : scenes->items()) {
        const Node* index = s.find("index");
        const Node* name = s.find("name");
        const Node* path = s.find("file");
        if (!index || !index->is_int() || !name || !name->is_string() || !path || !path->is_string())
            return fail(
                "build.json:{}: each scene needs an integer \"index\", a \"name\" and a \"file\"", s.line());
        const int i = static_cast<int>(index->as_int());
        if (i < 0 || !indices.insert(i).second)
            return fail("build.json:{}: scene index {} is negative or listed twice", index->line(), i);
        if (!names.insert(name->as_string()).second)
            return fail("build.json:{}: scene name '{}' is listed twice", name->line(), name->as_string());
        if (path->as_string().find("..") != std::string::npos)
            return fail(
                "build.json:{}: scene file '{}' leaves the content folder", path->line(), path->as_string());
        lib.m_build.push_back(BuildEntry { i, name->as_string(), path->as_string() });
    }
    return lib;
}

SceneSource ContentLibrary::scene_source()
{
    return [this](const BuildEntry& e) { return load_scene(e); };
}

Result<std::unique_ptr<Scene>> ContentLibrary::load_scene(const BuildEntry& entry)
{
    auto roots = build_file(entry.file, false);
    if (!roots)
        return fail("scene {} '{}' does not load:\n{}", entry.index, entry.name, roots.error().message);
    auto scene = std::make_unique<Scene>();
    scene->index = entry.index;
    scene->name = entry.name;
    scene->roots = std::move(*roots);
    return scene;
}

Result<Object*> ContentLibrary::load_template(const std::string& relative_path)
{
    if (auto it = m_templates.find(relative_path); it != m_templates.end())
        return it->second.get();
    if (std::find(m_loading.begin(), m_loading.end(), relative_path) != m_loading.end())
        return fail("template {} refers to itself", relative_path);
    m_loading.push_back(relative_path);
    auto roots = build_file(relative_path, true);
    m_loading.pop_back();
    if (!roots)
        return fail(roots.error());
    Object* raw = roots->front().get();
    m_templates.emplace(relative_path, std::move(roots->front()));
    return raw;
}

Result<std::vector<std::unique_ptr<Object>>> ContentLibrary::build_file(
    const std::string& rel, bool is_template)
{
    if (rel.find("..") != std::string::npos || std::filesystem::path(rel).is_absolute())
        return fail("{}: content paths stay inside the content folder", rel);
    auto doc = parse_file(m_root / rel, rel);
    if (!doc)
        return fail(doc.error());

    FileContext ctx(rel);
    std::vector<std::unique_ptr<Object>> roots;

    std::function<std::unique_ptr<Object>(const Node&, const std::string&)> build
        = [&](const Node& n, const std::string& parent_path) -> std::unique_ptr<Object> {
        ctx.field.clear();
        ctx.object_path = parent_path;
        if (!n.is_object()) {
            ctx.add_at(n, fmt::format("expected an object, found {}", n.kind_name()));
            return nullptr;
        }
        const Node* name = n.find("name");
        const Node* tmpl = n.find("template");
        std::unique_ptr<Object> obj;
        if (tmpl) {
            ctx.field = "template";
            if (name && name->is_string())
                ctx.object_path
                    = parent_path.empty() ? name->as_string() : parent_path + "/" + name->as_string();
            if (!tmpl->is_string()) {
                ctx.add_at(*tmpl, "\"template\" takes a file path");
                return nullptr;
            }
            auto t = load_template(tmpl->as_string());
            if (!t) {
                ctx.add_at(*tmpl, t.error().message);
                return nullptr;
            }
            obj = copy_tree(**t); // detached: nothing runs until the scene loads
            ctx.field.clear();
        } else {
            obj = std::make_unique<Object>("");
        }
        if (name) {
            if (!name->is_string() || name->as_string().empty()
                || name->as_string().find('/') != std::string::npos)
                ctx.add_at(*name, "an object name is a non-empty text without '/'");
            else
                obj->set_name(name->as_string());
        } else if (!tmpl) {
            ctx.add_at(n, "an object needs a \"name\"");
        }
        const std::string path = parent_path.empty() ? obj->name() : parent_path + "/" + obj->name();
        ctx.object_path = path;

        for (const auto& [key, value] : n.members()) {
            if (!kObjectKeys.count(key)) {
                ctx.add_at(value, fmt::format("unknown object key '{}'", key));
                continue;
            }
            ctx.field = key;
            if (key == "tag") {
                if (value.is_string())
                    obj->set_tag(value.as_string());
                else
                    ctx.add_at(value, "a tag is a text");
            } else if (key == "active") {
                if (value.is_bool())
                    obj->set_active(value.as_bool());
                else
                    ctx.add_at(value, "expected true or false");
            } else if (key == "position" || key == "scale") {
                Vec3 v;
                if (auto r = FieldCodec<Vec3>::load(v, value, ctx); !r)
                    ctx.add(r.error());
                else if (key == "position")
                    obj->transform().local_position = v;
                else
                    obj->transform().local_scale = v;
            } else if (key == "rotation") {
                Quat q;
                if (auto r = FieldCodec<Quat>::load(q, value, ctx); !r)
                    ctx.add(r.error());
                else
                    obj->transform().local_rotation = q;
            }
        }
        ctx.field.clear();

        if (const Node* comps = n.find("components")) {
            if (!comps->is_array())
                ctx.add_at(*comps, "\"components\" is a list");
            else
                for (const Node& cn : comps->items()) {
                    ctx.object_path = path;
                    ctx.field.clear();
                    const Node* type = cn.find("type");
                    if (!cn.is_object() || !type || !type->is_string()) {
                        ctx.add_at(cn, "a component needs a \"type\"");
                        continue;
                    }
                    auto comp = registry().create(type->as_string());
                    if (!comp) {
                        ctx.field = "type";
                        ctx.add_at(*type, fmt::format("unknown class '{}'", type->as_string()));
                        continue;
                    }
                    const ClassInfo& cls = comp->class_info();
                    for (const auto& [key, value] : cn.members()) {
                        if (key == "type")
                            continue;
                        ctx.field = cls.name + "." + key;
                        if (key == "enabled") {
                            if (value.is_bool())
                                comp->set_enabled(value.as_bool());
                            else
                                ctx.add_at(value, "expected true or false");
                            continue;
                        }
                        const FieldInfo* f = cls.find_field(key);
                        if (!f) {
                            ctx.add_at(value, fmt::format("class {} has no field '{}'", cls.name, key));
                            continue;
                        }
                        if (auto r = f->load(*comp, value, ctx); !r)
                            ctx.add(r.error());
                    }
                    obj->add_component(std::move(comp));
                }
        }
        if (const Node* children = n.find("children")) {
            if (!children->is_array())
                ctx.add_at(*children, "\"children\" is a list");
            else
                for (const Node& cn : children->items())
                    if (auto child = build(cn, path))
                        obj->add_child(std::move(child));
        }
        return obj;
    };

    if (is_template) {
        const Node* root = doc->find("object");
        if (!root) {
            ctx.object_path.clear();
            ctx.add_at(*doc, "a template file holds {\"object\": {...}}");
        } else if (auto o = build(*root, "")) {
            roots.push_back(std::move(o));
        }
    } else {
        const Node* objects = doc->find("objects");
        if (!objects || !objects->is_array()) {
            ctx.add_at(*doc, "a scene file holds {\"objects\": [...]}");
        } else {
            for (const Node& on : objects->items())
                if (auto o = build(on, ""))
                    roots.push_back(std::move(o));
        }
    }
    for (const auto& [key, value] : doc->members())
        if (key != (is_template ? "object" : "objects")) {
            ctx.object_path.clear();
            ctx.field.clear();
            ctx.add_at(value, fmt::format("unknown key '{}'", key));
        }

    // References, now that every object of the file exists.
    for (auto& d : ctx.deferred) {
        ctx.object_path = d.object_path;
        ctx.field = d.field;
        Object* target = nullptr;
        if (d.at->is_string()) {
            target = find_path_in(roots, d.at->as_string());
            if (!target) {
                ctx.add_at(*d.at, fmt::format("no object at path '{}' in this file", d.at->as_string()));
                continue;
            }
        } else if (const Node* t = d.at->find("template"); t && t->is_string()) {
            auto r = load_template(t->as_string());
            if (!r) {
                ctx.add_at(*d.at, r.error().message);
                continue;
            }
            target = *r;
        } else {
            ctx.add_at(*d.at, "a reference is an object path or {\"template\": \"file\"}");
            continue;
        }
        if (auto r = d.assign(target); !r)
            ctx.add(r.error());
    }

    if (!ctx.errors.empty()) {
        std::string all;
        for (std::size_t i = 0; i < ctx.errors.size() && i < kMaxReported; ++i)
            all += (i ? "\n" : "") + ctx.errors[i];
        if (ctx.errors.size() > kMaxReported)
            all += fmt::format("\n... and {} more", ctx.errors.size() - kMaxReported);
        return fail(Error { all });
    }
    return roots;
}

std::vector<std::string> ContentLibrary::validate_all()
{
    std::vector<std::string> errors;
    for (const auto& e : m_build) {
        if (auto r = load_scene(e); !r)
            errors.push_back(r.error().message);
    }
    const auto dir = m_root / "templates";
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) {
        std::vector<std::string> files;
        for (const auto& f : std::filesystem::recursive_directory_iterator(dir, ec))
            if (f.path().extension() == ".json")
                files.push_back(std::filesystem::relative(f.path(), m_root).generic_string());
        std::sort(files.begin(), files.end());
        for (const auto& f : files)
            if (auto r = load_template(f); !r)
                errors.push_back(r.error().message);
    }
    return errors;
}

} // namespace engine::content
