/*
 * Draws a Frame with OpenGL: shadows, the 3D of each camera, then the UI on top. render() splits
 * the items into opaque and blended, settles quality and level of detail, fills the shared vertex
 * streams and then runs shadow_pass, draw_3d and ui_pass. draw_3d picks the window or offscreen
 * targets and has scene_passes run camera_pass for each camera. The GL names and scratch lists
 * live in Impl, and the passes read what prepare_items left there, so their order matters. The GL
 * context must be current for each call that touches GL, including destruction.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "platform/core/log.h"
#include "platform/render/frame_math.h"
#include "platform/render/gl.h"
#include "platform/render/shader_source.h"
#include "platform/render/ui_atlas.h"

namespace engine::render {
namespace {

// Per instance of the lit mesh programs (mesh.vert's a_model onwards).
struct MeshInstance {
    // Copied into the instance buffer byte for byte, so a member added or moved here needs the
    // same change in k_mesh_instance. With packed glm types it is 64 + 36 + 3 * 16 + 4 = 152
    // bytes.
    glm::mat4 model;
    glm::mat3 normal_matrix;
    glm::vec4 color;
    glm::vec4 pattern_color;
    glm::vec4 params; // object scale xyz, pattern scale
    // 1 or 0, a float because the attributes are all read as GL_FLOAT.
    float emissive;
};

// One per-instance attribute: floats and where they sit in the instance.
struct InstanceAttr {
    GLint size;
    std::size_t offset;
};

// Mesh programs read a_model from location 3 on: four columns, the normal
// matrix's three, colour, pattern colour, params and emissive.
constexpr std::array<InstanceAttr, 11> k_mesh_instance { InstanceAttr { 4, offsetof(MeshInstance, model) },
    InstanceAttr { 4, offsetof(MeshInstance, model) + 16 },
    InstanceAttr { 4, offsetof(MeshInstance, model) + 32 },
    InstanceAttr { 4, offsetof(MeshInstance, model) + 48 },
    InstanceAttr { 3, offsetof(MeshInstance, normal_matrix) },
    InstanceAttr { 3, offsetof(MeshInstance, normal_matrix) + 12 },
    InstanceAttr { 3, offsetof(MeshInstance, normal_matrix) + 24 },
    InstanceAttr { 4, offsetof(MeshInstance, color) },
    InstanceAttr { 4, offsetof(MeshInstance, pattern_color) },
    InstanceAttr { 4, offsetof(MeshInstance, params) },
    InstanceAttr { 1, offsetof(MeshInstance, emissive) } };
// The shadow program's a_light_mvp: a matrix's four columns.
constexpr std::array<InstanceAttr, 4> k_shadow_instance { InstanceAttr { 4, 0 }, InstanceAttr { 4, 16 },
    InstanceAttr { 4, 32 }, InstanceAttr { 4, 48 } };

// Points the locations from `first` on at the instance buffer bound to
// GL_ARRAY_BUFFER (instances of `stride` bytes), starting at instance
// base_instance, one value per instance; with on false, turns them off again
// so the mesh's VAO is as the other passes expect it.
void instance_attributes(
    GLuint first, std::span<const InstanceAttr> attrs, std::size_t stride, std::size_t base_instance, bool on)
{
    // Entry k goes to location first + k. With first = 3 the eleven mesh entries take 3 to 13,
    // which ends right below k_vertex_color_location.
    for (std::size_t k = 0; k < attrs.size(); ++k) {
        const auto loc = static_cast<GLuint>(first + k);
        if (!on) {
            // The divisor belongs to the VAO just as the enable flag does, so both are put back; a
            // left-over divisor would make the location step per instance in a later use.
            glVertexAttribDivisor(loc, 0);
            glDisableVertexAttribArray(loc);
            continue;
        }
        glEnableVertexAttribArray(loc);
        // Moving the pointer makes the draw start at base_instance without a base-instance draw
        // call. For a shadow run starting at instance 4, column 2 is read from byte 4 * 64 + 32 =
        // 288.
        glVertexAttribPointer(loc, attrs[k].size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
            reinterpret_cast<const void*>(base_instance * stride + attrs[k].offset));
        glVertexAttribDivisor(loc, 1);
    }
}

// The interleaved layout of an uploaded mesh. upload() fills it from the separate arrays of
// MeshData and describes it to GL with offsetof, so the order of the members is free.
struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec4 color; // rgb base colour, a emission (MeshData::colors)
    float paint; // MeshData::paint
};

// The vertex colour and paint come after every instance attribute, so the
// shadow pass's instance locations (3 to 6) never cover them.
constexpr GLuint k_vertex_color_location = 14;
// GL guarantees 16 attribute locations, 0 to 15, so this takes the last one that each driver must
// have.
constexpr GLuint k_vertex_paint_location = 15;

// Blobs are expanded to world space on the CPU; corner keeps the place within the quad, -0.5 to
// 0.5 each way.
struct BlobVertex {
    glm::vec3 position;
    glm::vec2 corner;
    float opacity;
};

// Six vertices of a billboard share everything but the corner. As the quad is not turned to a
// camera here, one stream serves all the cameras of a frame.
struct BillboardVertex {
    glm::vec3 center;
    glm::vec2 corner;
    float size;
    glm::vec4 color;
    float additive;
};

// What local holds depends on the program: pixels from the rect's centre for fills, atlas
// coordinates for glyphs and shapes, zero for flat colour. For fills, shape carries the half size
// and the corner radius, and fill the mode and the amount.
struct UiVertex {
    glm::vec2 pos;
    glm::vec2 local;
    glm::vec4 color;
    glm::vec4 shape;
    glm::vec2 fill;
};

// Holds bare GL names without owning them: copies are harmless, and Impl's destructor deletes them
// once.
struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    GLsizei index_count = 0;
    Sphere bounds; // in the mesh's own space, for culling and ordering
    // Drawn instead when the mesh would cover fewer than lod_below_px pixels
    // of radius (0 with lod_below_px > 0: nothing is drawn then).
    std::uint32_t lod = 0;
    float lod_below_px = 0.0f;
};

// An offscreen colour texture, with a depth buffer when the 3D draws into it.
struct Target {
    // Names are 0 until ensure_target first needs them. A size of (0, 0) means there is no usable
    // storage, as after a refusal.
    GLuint fbo = 0, color = 0, depth = 0;
    glm::ivec2 size { 0, 0 };
};

// The multisampled colour and depth buffers the 3D draws into with MSAA.
struct MsTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    glm::ivec2 size { 0, 0 };
    int samples = 0;
};

// Linear fog as a scale and offset of the distance: the amount of the
// surface's own colour left, before clamping (no fog: 0, 1).
glm::vec2 fog_terms(const Lighting& l)
{
    // Written as a negated comparison so that a NaN distance also ends up as no fog. The terms (0,
    // 1) give 1 at each distance, the surface's full colour.
    if (!(l.fog_end > l.fog_start))
        return { 0.0f, 1.0f };
    const float span = l.fog_end - l.fog_start;
    // Fog from 50 to 150 gives (-0.01, 1.5): distance 50 leaves 1, 100 leaves 0.5 and 150 leaves
    // 0. Nearer or farther values fall outside 0..1 and need the clamp.
    return { -1.0f / span, l.fog_end / span };
}

const char* antialias_name(Antialias a)
{
    switch (a) {
    case Antialias::Off:
        return "no smoothing";
    case Antialias::Fxaa:
        return "FXAA";
    case Antialias::Msaa:
        return "MSAA 4x";
    case Antialias::Auto:
        break;
    }
    return "automatic smoothing";
}

// Keeps its own copy of the font, because ui_pass lays text out with it long after add_font has
// returned.
struct FontSlot {
    Font font;
    GLuint texture = 0;
};

// Vertex attributes are bound by name to locations 0, 1, ... before linking.
Result<GLuint> compile(GLenum type, std::string_view name, std::string_view defines)
{
    const std::string_view body = shader_body(name);
    if (body.empty())
        return fail("render: shader {} is not embedded", name);
    // src has to live until glShaderSource returns; GL takes its own copy of the text there.
    const std::string src = with_glsl_header(body, native_glsl_target(), defines);
    const GLuint s = glCreateShader(type);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> info {};
        glGetShaderInfoLog(s, static_cast<GLsizei>(info.size()), nullptr, info.data());
        // The caller gets only the error on this path, so the shader object must be released here.
        glDeleteShader(s);
        return fail("render: shader {} ({}) does not compile: {}", name, defines, info.data());
    }
    return s;
}

Result<GLuint> link(std::string_view vert, std::string_view frag,
    std::initializer_list<const char*> attributes, std::string_view frag_defines = {})
{
    auto vs = compile(GL_VERTEX_SHADER, vert, {});
    if (!vs)
        return tl::unexpected(vs.error());
    auto fs = compile(GL_FRAGMENT_SHADER, frag, frag_defines);
    if (!fs) {
        glDeleteShader(*vs);
        return tl::unexpected(fs.error());
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, *vs);
    glAttachShader(p, *fs);
    // A name's place in the list is its location, and binding takes effect only at the link that
    // follows. GL accepts names the shader does not have, so fillers can hold a place: in the
    // shadow program's list a_light_mvp is fourth and gets location 3.
    GLuint location = 0;
    for (const char* a : attributes)
        glBindAttribLocation(p, location++, a);
    glLinkProgram(p);
    // GL keeps a deleted shader alive while it is attached, so the two go away together with the
    // program.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> info {};
        glGetProgramInfoLog(p, static_cast<GLsizei>(info.size()), nullptr, info.data());
        glDeleteProgram(p);
        return fail("render: shaders {} + {} do not link: {}", vert, frag, info.data());
    }
    return p;
}

// Records into the VAO bound now and takes the buffer bound to GL_ARRAY_BUFFER now, so both must
// be bound before the call.
void attribute(GLuint index, int components, std::size_t stride, std::size_t offset)
{
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
        reinterpret_cast<const void*>(offset));
}

// Uploads a stream buffer, growing it when needed.
template <class V> void stream(GLuint vbo, const std::vector<V>& data)
{
    // Allocating anew each time lets the driver hand out other memory while the GPU still reads
    // the previous contents. The buffer stays bound on return.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(
        GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(V)), data.data(), GL_STREAM_DRAW);
}

// Sets how many mesh programs init() builds per shadow setting: PATTERN runs from 0 to 4.
constexpr std::size_t k_pattern_count = 5;

std::size_t pattern_index(Pattern p)
{
    // A value beyond the last pattern, say 7, falls back to pattern 4 instead of indexing outside
    // the program table.
    return std::min(static_cast<std::size_t>(p), k_pattern_count - 1);
}

} // namespace

struct Renderer::Impl {
    struct MeshProgram {
        GLuint id = 0;
        GLint view_proj, light_view_proj, shadow_normal_offset;
        GLint to_sun, sun_color, ambient, ground_ambient, fog_color, fog, camera_pos, shadow_texel,
            shadow_map;
        // camera_pass raises camera_serial before drawing, so the 0 here matches no pass and the
        // first use always sets the uniforms.
        std::uint64_t camera_stamp = 0; // the camera pass whose uniforms it holds
    };
    // What every mesh program needs from the camera being drawn.
    struct CameraUniforms {
        glm::mat4 view_proj { 1.0f };
        glm::mat4 light_view_proj { 1.0f };
        glm::vec3 eye { 0.0f };
        glm::vec3 to_sun { 0, 1, 0 };
        float shadow_normal_offset = 0.0f;
        float shadow_texel = 0.0f;
    };
    struct SkyProgram {
        GLuint id = 0;
        GLint inv_view_proj, sky_top, sky_horizon, to_sun, sun_color, fog_color, fog, ground, eye, hills;
    };

    // After create() scene_scale is 0 for automatic or within 0.25 to 1, and init() clamps
    // shadow_map_px to 256..8192. Later code relies on both.
    RendererDesc desc;
    std::shared_ptr<spdlog::logger> log = log::get("render");

    // One program per (shadows off/on, pattern): branch-free per pixel.
    std::array<std::array<MeshProgram, k_pattern_count>, 2> mesh_programs {};
    SkyProgram sky;
    GLuint shadow_program = 0;
    GLuint instance_vbo = 0; // per-instance transforms of the instanced shadow draws
    GLuint mesh_instance_vbo = 0; // MeshInstance per item of a camera pass
    std::vector<MeshInstance> mesh_instances;
    // A stretch of mesh_instances that one instanced draw covers: same mesh, same program, same
    // winding.
    struct Run {
        std::uint32_t mesh;
        std::size_t program; // pattern index
        bool flipped;
        std::size_t first, count; // in mesh_instances
    };
    std::vector<Run> runs;
    std::vector<std::pair<std::uint32_t, glm::mat4>> casters; // mesh id, light-space transform
    // The matrices of casters alone, in the same order, packed for the upload; a caster's position
    // in one list is its instance number in the other.
    std::vector<glm::mat4> instances;
    GLuint billboard_program = 0;
    GLuint blob_program = 0;
    GLint blob_view_proj = -1;
    GLuint present_program = 0; // the scaled-down scene stretched over the window
    GLint present_scene = -1;
    GLuint fxaa_program = 0;
    GLint fxaa_scene = -1, fxaa_texel = -1;
    GLint billboard_view = -1, billboard_proj = -1;
    // [0] flat colour (rects, the middle of rounded ones), [1] rects with
    // the fill modes, [2] glyphs, [3] atlas shapes (rounded corners, icons).
    std::array<GLuint, 4> ui_programs {};
    std::array<GLint, 4> ui_screen { -1, -1, -1, -1 }, ui_atlas { -1, -1, -1, -1 };

    // Entries are only ever added, so an id stays good for the renderer's life. A pointer from
    // find_mesh does not: the next upload may move the vector.
    std::vector<GpuMesh> meshes; // MeshId n is meshes[n - 1]
    std::vector<FontSlot> fonts;

    GLuint shadow_texture = 0;
    GLuint shadow_fbo = 0;
    // The 3D's own target when it is scaled or smoothed; FXAA's output when
    // both; the multisampled buffers of MSAA, resolved into scene_target.
    Target scene_target, fxaa_target;
    MsTarget ms_target;
    int max_samples = 0;
    bool software = false;
    Quality quality; // of the frame being drawn
    // Empty until the first frame, which makes that frame log its quality; afterwards only a
    // change is logged.
    std::optional<Quality> logged_quality;
    // A core profile refuses to draw with no VAO bound, even when the vertex shader reads no
    // attributes, as in the sky and screen passes.
    GLuint empty_vao = 0;
    GLuint billboard_vao = 0, billboard_vbo = 0;
    GLuint blob_vao = 0, blob_vbo = 0;
    GLuint ui_vao = 0, ui_vbo = 0;
    GLuint blank_texture = 0; // bound for UI batches without text
    GLuint ui_atlas_texture = 0; // UiAtlas: icons and the rounded-corner disc
    std::vector<glm::vec4> icon_uv;
    glm::vec4 disc_uv { 0 };

    glm::ivec2 last_drawable { 0, 0 };
    std::uint64_t camera_serial = 0;
    // Mirrors the GL binding as long as VAOs are bound through bind_vao. Code that calls
    // glBindVertexArray directly must reset this, as upload() and render() do, or bind_vao may
    // skip a bind that is needed.
    GLuint bound_vao = 0;
    CameraUniforms camera;
    // Points into the caller's Frame, set by camera_pass for use_mesh_program; it must not be read
    // once render() has returned.
    const Lighting* lighting = nullptr; // of the frame being drawn
    Stats stats;
    bool warned_missing_font = false;

    // Scratch reused across frames.
    std::vector<std::size_t> opaque;
    // Per item, this frame: the level of detail drawn and the world bounds.
    std::vector<std::uint32_t> drawn_mesh;
    std::vector<Sphere> item_bounds;
    struct Visible {
        float key; // distance to the far side of its bounds
        std::uint32_t mesh;
        std::size_t item;
        float mesh_key = 0.0f; // the nearest key among the items of its mesh
    };
    std::vector<Visible> visible_sorted;
    std::vector<std::size_t> visible; // opaque items the camera sees, in drawing order
    std::vector<std::size_t> blended;
    std::vector<std::pair<float, std::size_t>> blended_sorted;
    std::vector<std::size_t> back_to_front;
    std::vector<BillboardVertex> billboard_vertices;
    std::vector<BlobVertex> blob_vertices;
    std::vector<UiVertex> ui_vertices;
    // Quads that one draw call can cover, in the order they were added. The vectors are reused
    // from frame to frame to keep their memory.
    struct UiBatch {
        std::vector<UiVertex> vertices;
        std::optional<glm::ivec4> scissor;
        GLuint texture = 0;
        int program = 0;
        glm::vec4 bounds { 0.0f }; // x0, y0, x1, y1 of its quads
    };
    std::vector<UiBatch> ui_batches; // the first ui_batch_count are this frame's
    std::size_t ui_batch_count = 0;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();

    Result<void> init();
    // Skips rebinding the mesh drawn just before (items are sorted by mesh).
    void bind_vao(GLuint vao)
    {
        if (vao != bound_vao) {
            glBindVertexArray(vao);
            bound_vao = vao;
        }
    }
    // Ids count from 1, so 0 and numbers past the last upload both give null.
    const GpuMesh* find_mesh(MeshId id) const
    {
        if (id.value == 0 || id.value > meshes.size())
            return nullptr;
        return &meshes[id.value - 1];
    }

    void shadow_pass(const Frame& f, const glm::mat4& light_vp);
    void camera_pass(
        const Frame& f, const CameraView& c, glm::ivec4 vp, const glm::mat4& light_vp, bool shadows);
    void draw_items(const Frame& f, const std::vector<std::size_t>& which, bool shadows);
    void use_mesh_program(MeshProgram& p);
    void ui_pass(const Frame& f, glm::ivec2 drawable);
    // item_bounds for every item, and drawn_mesh: its mesh, or a coarser
    // level by its size on the first camera's screen (the shadow pass uses
    // the same levels).
    void prepare_items(const Frame& f, const CameraView* view_camera, glm::ivec2 drawable);
    // What every camera's pass of a frame shares.
    struct Passes {
        std::vector<std::size_t> order; // cameras in drawing order
        glm::mat4 light_vp { 1.0f };
        bool shadows = false;
    };
    // Every camera's passes into the bound target of that size.
    void scene_passes(const Frame& f, glm::ivec2 size, const Passes& p);
    // Stretches the scaled-down scene over the bound target: a textured
    // triangle, as llvmpipe runs glBlitFramebuffer several times slower.
    void present(GLuint texture);
    // The FXAA pass from the texture (of that size) into the bound target.
    void fxaa(GLuint texture, glm::ivec2 size);
    // A texture over the bound target by one triangle through `program`
    // (sampler `scene` on unit 0), depth, culling, scissor and blending off;
    // the program's other uniforms go between the two calls.
    void begin_screen_pass(GLuint program, GLint scene, GLuint texture);
    void draw_screen_pass();
    // The shadow blobs' quads on the ground, faded by the fog as seen from eye.
    void prepare_blobs(const Frame& f, glm::vec3 eye);
    // The 3D of every camera into the window, through the targets that the
    // frame's scale and smoothing need.
    void draw_3d(const Frame& f, glm::ivec2 drawable, const Passes& p);
};

void Renderer::Impl::prepare_items(const Frame& f, const CameraView* view_camera, glm::ivec2 drawable)
{
    // 0 stands for drawing nothing. Items whose mesh is not found keep it, and render() then takes
    // them out of its lists.
    drawn_mesh.assign(f.items.size(), 0);
    item_bounds.assign(f.items.size(), Sphere {});
    glm::vec3 eye(0.0f);
    float px_per_unit = 0.0f; // pixels of radius per metre at one metre (or at any distance, ortho)
    bool ortho = false;
    if (view_camera) {
        const glm::ivec4 vp = viewport_pixels(view_camera->viewport, drawable);
        const float aspect = vp.w > 0 ? static_cast<float>(vp.z) / static_cast<float>(vp.w) : 1.0f;
        const glm::mat4 proj = projection(*view_camera, aspect);
        // proj[1][1] maps a height at distance 1 to half the screen. With a 90 degree perspective
        // it is 1, so 720 rows at full scale give 360: a radius of 0.5 m at 10 m covers 18 pixels.
        // At half scale the same object covers 9 and may drop another level.
        px_per_unit = proj[1][1] * 0.5f * static_cast<float>(std::max(vp.w, 1)) * quality.scene_scale;
        // The bottom right element is 1 in an orthographic matrix and 0 in a perspective one; size
        // on screen then does not depend on distance.
        ortho = proj[3][3] == 1.0f;
        eye = glm::vec3(glm::inverse(view_camera->view)[3]);
    }
    for (std::size_t i = 0; i < f.items.size(); ++i) {
        const DrawItem& item = f.items[i];
        const GpuMesh* m = find_mesh(item.mesh);
        if (!m)
            continue;
        std::uint32_t id = item.mesh.value;
        const Sphere s = world_bounds(item.model, m->bounds);
        item_bounds[i] = s;
        if (m->lod_below_px > 0.0f && view_camera) {
            // The lower limit avoids dividing by zero when the eye sits at the centre of the
            // bounds.
            const float dist = std::max(glm::length(s.centre - eye), 1e-3f);
            const float px = s.radius * px_per_unit / (ortho ? 1.0f : dist);
            // Steps to coarser meshes while the current one is still too small, so several levels
            // can be skipped at once. A level of 0 makes find_mesh return null, which ends the
            // walk with id 0. It terminates because set_lod refuses a link that would close a
            // loop.
            while (m && m->lod_below_px > 0.0f && px < m->lod_below_px) {
                id = m->lod;
                m = find_mesh(MeshId { id });
            }
        }
        drawn_mesh[i] = id;
    }
}

void Renderer::Impl::begin_screen_pass(GLuint program, GLint scene, GLuint texture)
{
    // Leaves depth writes off for the draw. draw_screen_pass turns them back on, so the two must
    // be called as a pair.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glUseProgram(program);
    glUniform1i(scene, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void Renderer::Impl::draw_screen_pass()
{
    bind_vao(empty_vao);
    // No attributes are enabled in this VAO, so only gl_VertexID tells the three vertices apart in
    // the shader.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.draw_calls;
    ++stats.triangles;
    // Depth writes must be on again here: with the mask off, glClear would leave the depth buffer
    // as it is.
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::present(GLuint texture)
{
    begin_screen_pass(present_program, present_scene, texture);
    draw_screen_pass();
}

void Renderer::Impl::fxaa(GLuint texture, glm::ivec2 size)
{
    begin_screen_pass(fxaa_program, fxaa_scene, texture);
    // The step from one texel to the next in texture coordinates, so it has to come from the size
    // of the source texture and not of the target.
    glUniform2f(fxaa_texel, 1.0f / static_cast<float>(size.x), 1.0f / static_cast<float>(size.y));
    draw_screen_pass();
}

void Renderer::Impl::prepare_blobs(const Frame& f, glm::vec3 eye)
{
    blob_vertices.clear();
    const glm::vec2 fog = fog_terms(f.lighting);
    for (const ShadowBlob& b : f.blobs) {
        // The share not lost in fog, by the same terms as the meshes use. With fog from 50 to 150,
        // a blob of opacity 0.6 at distance 100 is drawn at 0.3.
        const float clear = std::clamp(glm::length(b.centre - eye) * fog.x + fog.y, 0.0f, 1.0f);
        const float opacity = std::clamp(b.opacity, 0.0f, 1.0f) * clear;
        // NaN fails each comparison and would get past the first test, so the finite check has to
        // be there as well.
        if (opacity <= 0.0f || !std::isfinite(opacity))
            continue;
        // A few centimetres up, with a polygon offset on top: clear of the
        // road and pavement it lies on at any distance.
        const glm::vec3 c = b.centre + glm::vec3(0.0f, 0.03f, 0.0f);
        const std::array<glm::vec2, 6> corners { glm::vec2(-0.5f, -0.5f), glm::vec2(0.5f, -0.5f),
            glm::vec2(0.5f, 0.5f), glm::vec2(-0.5f, -0.5f), glm::vec2(0.5f, 0.5f), glm::vec2(-0.5f, 0.5f) };
        // The corners reach 0.5 and the factor 2 makes that 1, so axis_x and axis_z are half
        // extents: an axis_x one metre long gives a blob two metres wide.
        for (const glm::vec2& k : corners)
            blob_vertices.push_back({ c + 2.0f * (k.x * b.axis_x + k.y * b.axis_z), k, opacity });
    }
    if (!blob_vertices.empty())
        stream(blob_vbo, blob_vertices);
}

Renderer::Impl::~Impl()
{
    // create() also ends up here when init() fails halfway. GL ignores the name 0 in these delete
    // calls, so what was not made yet does no harm.
    for (const auto& m : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    for (const auto& f : fonts)
        glDeleteTextures(1, &f.texture);
    for (const auto& set : mesh_programs)
        for (const auto& p : set)
            if (p.id)
                glDeleteProgram(p.id);
    const std::array<GLuint, 10> programs { sky.id, shadow_program, billboard_program, blob_program,
        ui_programs[0], ui_programs[1], ui_programs[2], ui_programs[3], present_program, fxaa_program };
    for (GLuint p : programs)
        if (p)
            glDeleteProgram(p);
    const std::array<GLuint, 4> vaos { empty_vao, billboard_vao, blob_vao, ui_vao };
    glDeleteVertexArrays(static_cast<GLsizei>(vaos.size()), vaos.data());
    const std::array<GLuint, 5> buffers { billboard_vbo, blob_vbo, ui_vbo, instance_vbo, mesh_instance_vbo };
    glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    const std::array<GLuint, 3> textures { shadow_texture, blank_texture, ui_atlas_texture };
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    if (shadow_fbo)
        glDeleteFramebuffers(1, &shadow_fbo);
    for (const Target* t : { &scene_target, &fxaa_target }) {
        if (t->fbo)
            glDeleteFramebuffers(1, &t->fbo);
        if (t->color)
            glDeleteTextures(1, &t->color);
        if (t->depth)
            glDeleteRenderbuffers(1, &t->depth);
    }
    if (ms_target.fbo) {
        glDeleteFramebuffers(1, &ms_target.fbo);
        const std::array<GLuint, 2> rbs { ms_target.color, ms_target.depth };
        glDeleteRenderbuffers(static_cast<GLsizei>(rbs.size()), rbs.data());
    }
}

Result<void> Renderer::Impl::init()
{
    // Gives -1 for a uniform that the linker dropped, and GL ignores writes to location -1. That
    // is why variants without shadows or fog can be set up and fed like the others.
    const auto u = [&](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
    for (std::size_t shadowed = 0; shadowed < 2; ++shadowed) {
        for (std::size_t pattern = 0; pattern < k_pattern_count; ++pattern) {
            // SHADOWS is 0 without shadows, 1 for the plain lookup and 2 for the soft one. In the
            // attribute list below the model matrix takes locations 3 to 6, the normal matrix 7 to
            // 9 and the single values 10 to 13, as k_mesh_instance expects.
            const int shadow_taps = shadowed == 0 ? 0 : (desc.soft_shadows ? 2 : 1);
            const std::string defines
                = fmt::format("#define PATTERN {}\n#define SHADOWS {}\n", pattern, shadow_taps);
            // Matrices take a location per column: the unused names pad them.
            auto mp = link("mesh.vert", "mesh.frag",
                { "a_position", "a_normal", "a_uv", "a_model", "model_1", "model_2", "model_3",
                    "a_normal_matrix", "normal_1", "normal_2", "a_color", "a_pattern_color", "a_params",
                    "a_emissive", "a_vertex_color", "a_paint" },
                defines);
            if (!mp)
                return tl::unexpected(mp.error());
            // The id is stored at once, so the destructor frees it if a later program fails to
            // link.
            MeshProgram& mesh = mesh_programs[shadowed][pattern];
            mesh.id = *mp;
            mesh.view_proj = u(mesh.id, "u_view_proj");
            mesh.light_view_proj = u(mesh.id, "u_light_view_proj");
            mesh.shadow_normal_offset = u(mesh.id, "u_shadow_normal_offset");
            mesh.to_sun = u(mesh.id, "u_to_sun");
            mesh.sun_color = u(mesh.id, "u_sun_color");
            mesh.ambient = u(mesh.id, "u_ambient");
            mesh.ground_ambient = u(mesh.id, "u_ground_ambient");
            mesh.fog_color = u(mesh.id, "u_fog_color");
            mesh.fog = u(mesh.id, "u_fog");
            mesh.camera_pos = u(mesh.id, "u_camera_pos");
            mesh.shadow_texel = u(mesh.id, "u_shadow_texel");
            mesh.shadow_map = u(mesh.id, "u_shadow_map");
        }
    }

    auto sp = link("sky.vert", "sky.frag", {});
    if (!sp)
        return tl::unexpected(sp.error());
    sky.id = *sp;
    sky.inv_view_proj = u(sky.id, "u_inv_view_proj");
    sky.sky_top = u(sky.id, "u_sky_top");
    sky.sky_horizon = u(sky.id, "u_sky_horizon");
    sky.to_sun = u(sky.id, "u_to_sun");
    sky.sun_color = u(sky.id, "u_sun_color");
    sky.fog_color = u(sky.id, "u_fog_color");
    sky.fog = u(sky.id, "u_fog");
    sky.ground = u(sky.id, "u_ground");
    sky.eye = u(sky.id, "u_eye");
    sky.hills = u(sky.id, "u_hills");

    // a_light_mvp takes locations 3 to 6, past the mesh attributes.
    auto shp
        = link("shadow.vert", "shadow.frag", { "a_position", "unused_normal", "unused_uv", "a_light_mvp" });
    if (!shp)
        return tl::unexpected(shp.error());
    shadow_program = *shp;
    glGenBuffers(1, &instance_vbo);
    glGenBuffers(1, &mesh_instance_vbo);

    auto bp = link(
        "billboard.vert", "billboard.frag", { "a_center", "a_corner", "a_size", "a_color", "a_additive" });
    if (!bp)
        return tl::unexpected(bp.error());
    billboard_program = *bp;
    billboard_view = u(billboard_program, "u_view");

    auto blp = link("blob.vert", "blob.frag", { "a_position", "a_corner", "a_opacity" });
    if (!blp)
        return tl::unexpected(blp.error());
    blob_program = *blp;
    blob_view_proj = u(blob_program, "u_view_proj");

    auto pp = link("present.vert", "present.frag", {});
    if (!pp)
        return tl::unexpected(pp.error());
    present_program = *pp;
    present_scene = u(present_program, "u_scene");
    auto fp = link("present.vert", "fxaa.frag", {});
    if (!fp)
        return tl::unexpected(fp.error());
    fxaa_program = *fp;
    fxaa_scene = u(fxaa_program, "u_scene");
    fxaa_texel = u(fxaa_program, "u_texel");
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    billboard_proj = u(billboard_program, "u_proj");

    // The loop index is the number that UiBatch::program holds, so the order of these variants
    // must match the numbers ui_pass hands out: 0 flat, 1 fill, 2 glyph, 3 atlas.
    for (std::size_t i = 0; i < ui_programs.size(); ++i) {
        auto up = link("ui.vert", "ui.frag", { "a_pos", "a_local", "a_color", "a_shape", "a_fill" },
            i == 0       ? ""
                : i == 1 ? "#define UI_FILL 1\n"
                : i == 2 ? "#define UI_GLYPH 1\n"
                         : "#define UI_ATLAS 1\n");
        if (!up)
            return tl::unexpected(up.error());
        ui_programs[i] = *up;
        ui_screen[i] = u(ui_programs[i], "u_screen");
        ui_atlas[i] = u(ui_programs[i], "u_atlas");
    }

    // Shadow map: depth texture with hardware comparison for PCF.
    const GLsizei side = std::clamp(desc.shadow_map_px, 256, 8192);
    // Written back because the shadow pass's viewport, the sun's projection and the texel size all
    // read it from desc and must agree with the texture.
    desc.shadow_map_px = side;
    glGenTextures(1, &shadow_texture);
    glBindTexture(GL_TEXTURE_2D, shadow_texture);
    // 16 bits: half the memory to clear and read each frame, and depth steps
    // of a few millimetres over the map's depth range.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, side, side, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
        nullptr);
    // With comparison on, linear filtering typically blends the results of neighbouring
    // comparisons rather than the depths, which softens the shadow's edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has depth only. Without turning colour drawing and reading off, some drivers
    // call it incomplete.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        return fail("render: shadow map framebuffer incomplete (status {:#x})", status);

    // One white texel, so that UI batches without a texture still have a complete one bound.
    const std::array<std::uint8_t, 4> white { 255, 255, 255, 255 };
    glGenTextures(1, &blank_texture);
    glBindTexture(GL_TEXTURE_2D, blank_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // The UI's shapes: drawn once, mipmapped for icons shown small.
    const UiAtlas atlas = make_ui_atlas();
    // The atlas object is gone after init(); only the texture and these coordinates into it
    // remain.
    icon_uv = atlas.icons;
    disc_uv = atlas.disc;
    glGenTextures(1, &ui_atlas_texture);
    glBindTexture(GL_TEXTURE_2D, ui_atlas_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas.image.width, atlas.image.height, 0, GL_RGBA,
        GL_UNSIGNED_BYTE, atlas.image.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // One level's bilinear read rather than two blended: cheaper on software GL.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenVertexArrays(1, &empty_vao);

    glGenVertexArrays(1, &billboard_vao);
    glGenBuffers(1, &billboard_vbo);
    glBindVertexArray(billboard_vao);
    glBindBuffer(GL_ARRAY_BUFFER, billboard_vbo);
    attribute(0, 3, sizeof(BillboardVertex), offsetof(BillboardVertex, center));
    attribute(1, 2, sizeof(BillboardVertex), offsetof(BillboardVertex, corner));
    attribute(2, 1, sizeof(BillboardVertex), offsetof(BillboardVertex, size));
    attribute(3, 4, sizeof(BillboardVertex), offsetof(BillboardVertex, color));
    attribute(4, 1, sizeof(BillboardVertex), offsetof(BillboardVertex, additive));

    glGenVertexArrays(1, &blob_vao);
    glGenBuffers(1, &blob_vbo);
    glBindVertexArray(blob_vao);
    glBindBuffer(GL_ARRAY_BUFFER, blob_vbo);
    attribute(0, 3, sizeof(BlobVertex), offsetof(BlobVertex, position));
    attribute(1, 2, sizeof(BlobVertex), offsetof(BlobVertex, corner));
    attribute(2, 1, sizeof(BlobVertex), offsetof(BlobVertex, opacity));

    glGenVertexArrays(1, &ui_vao);
    glGenBuffers(1, &ui_vbo);
    glBindVertexArray(ui_vao);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
    attribute(0, 2, sizeof(UiVertex), offsetof(UiVertex, pos));
    attribute(1, 2, sizeof(UiVertex), offsetof(UiVertex, local));
    attribute(2, 4, sizeof(UiVertex), offsetof(UiVertex, color));
    attribute(3, 4, sizeof(UiVertex), offsetof(UiVertex, shape));
    attribute(4, 2, sizeof(UiVertex), offsetof(UiVertex, fill));
    glBindVertexArray(0);

    // GL keeps an error flag until it is read, so this also reports an error raised before init()
    // that nobody collected.
    if (const GLenum err = glGetError(); err != GL_NO_ERROR)
        return fail("render: GL error {:#x} while setting up the renderer", err);
    return {};
}

Result<Renderer> Renderer::create(const RendererDesc& desc)
{
    auto impl = std::make_unique<Impl>();
    impl->desc = desc;
    // glGetString returns null when it fails, and the choice then rests on desc.software alone.
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
        const std::string_view n(name);
        impl->software
            = n.find("llvmpipe") != n.npos || n.find("softpipe") != n.npos || n.find("SwiftShader") != n.npos;
    }
    impl->software = impl->software || desc.software;
    // Zero or less asks for a default: 1024 on software GL, a quarter of the texels of the 2048
    // used otherwise.
    if (impl->desc.shadow_map_px <= 0)
        impl->desc.shadow_map_px = impl->software ? 1024 : 2048;
    // 0 asks for the automatic choice, made per frame by the drawable's size.
    const float scale = desc.scene_scale;
    // 0.1 becomes 0.25 and 3 becomes 1, while NaN and infinity fall back to full scale. Exactly 0
    // passes through as the automatic setting.
    impl->desc.scene_scale
        = scale == 0.0f ? 0.0f : (std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f);
    // Gives scene_scale() and antialias() an answer before the first frame, for an assumed window
    // size; render() chooses again with the real one.
    impl->quality = choose_quality(impl->desc, impl->software, { 1280, 720 });
    if (auto ok = impl->init(); !ok)
        return tl::unexpected(ok.error());
    return Renderer(std::move(impl));
}

Renderer::Renderer(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}
// These are defaulted below Impl's definition because unique_ptr can only destroy a complete type.
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
Renderer::~Renderer() = default;

MeshId Renderer::upload(const MeshData& data)
{
    // Id 0 is a valid thing to put in an item: it matches no mesh and draws nothing.
    if (data.indices.empty() || data.positions.empty())
        return {};
    std::vector<MeshVertex> vertices(data.positions.size());
    // Arrays shorter than positions are topped up per vertex: normal up, uv 0, white without glow,
    // and full paint. Later code can thus read each attribute of each mesh.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].position = data.positions[i];
        vertices[i].normal = i < data.normals.size() ? data.normals[i] : glm::vec3(0, 1, 0);
        vertices[i].uv = i < data.uvs.size() ? data.uvs[i] : glm::vec2(0);
        vertices[i].color = i < data.colors.size() ? data.colors[i] : glm::vec4(1, 1, 1, 0);
        vertices[i].paint = i < data.paint.size() ? data.paint[i] : 1.0f;
    }
    const auto count = static_cast<std::uint32_t>(vertices.size());
    // Checked before any GL object is made. An index past the end would let the GPU read outside
    // the vertex buffer.
    if (std::any_of(
            data.indices.begin(), data.indices.end(), [count](std::uint32_t i) { return i >= count; })) {
        m_impl->log->error(
            "mesh with an index outside its {} vertices not uploaded; it draws nothing", count);
        return {};
    }
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
        vertices.data(), GL_STATIC_DRAW);
    // The VAO remembers the element buffer bound while it is bound itself, so this has to happen
    // between the two glBindVertexArray calls; the draws then name no index buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
        static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(),
        GL_STATIC_DRAW);
    attribute(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
    attribute(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
    attribute(2, 2, sizeof(MeshVertex), offsetof(MeshVertex, uv));
    attribute(k_vertex_color_location, 4, sizeof(MeshVertex), offsetof(MeshVertex, color));
    attribute(k_vertex_paint_location, 1, sizeof(MeshVertex), offsetof(MeshVertex, paint));
    glBindVertexArray(0);
    m_impl->bound_vao = 0;
    m.index_count = static_cast<GLsizei>(data.indices.size());
    // Centre of the bounding box, then the farthest vertex from it. The unit box gives centre 0
    // and radius sqrt(0.75), about 0.87. The sphere may be larger than the tightest one but holds
    // each vertex.
    glm::vec3 lo = data.positions.front(), hi = lo;
    for (const glm::vec3& p : data.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    m.bounds.centre = 0.5f * (lo + hi);
    for (const glm::vec3& p : data.positions)
        m.bounds.radius = std::max(m.bounds.radius, glm::length(p - m.bounds.centre));
    // The size after the push is the index plus 1, so the first mesh gets id 1 and 0 stays free
    // for no mesh.
    m_impl->meshes.push_back(m);
    return MeshId { static_cast<std::uint32_t>(m_impl->meshes.size()) };
}

int Renderer::add_font(const Font& font)
{
    FontSlot slot { font, 0 };
    const glm::ivec2 size = font.atlas_size();
    glGenTextures(1, &slot.texture);
    glBindTexture(GL_TEXTURE_2D, slot.texture);
    // The atlas has one byte per pixel, and GL expects rows padded to 4 bytes by default: a width
    // of 510 would be read as 512 and come out slanted. The default is restored below for the
    // other uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size.x, size.y, 0, GL_RED, GL_UNSIGNED_BYTE, font.atlas().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_impl->fonts.push_back(std::move(slot));
    return static_cast<int>(m_impl->fonts.size()) - 1;
}

const Font* Renderer::font(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_impl->fonts.size())
        return nullptr;
    return &m_impl->fonts[static_cast<std::size_t>(index)].font;
}

void Renderer::set_lod(MeshId mesh, MeshId coarse, float below_px)
{
    Impl& r = *m_impl;
    // A bad request is dropped without a message: an unknown mesh, an unknown coarse mesh, or a
    // mesh linked to itself. A coarse id of 0 is allowed and means drawing nothing. The walk below
    // follows the coarse chain: if A already leads to B, linking B to A finds B there and is
    // refused.
    if (!r.find_mesh(mesh) || (coarse.value && !r.find_mesh(coarse)) || mesh.value == coarse.value)
        return;
    // A chain that comes back to the mesh would never end.
    for (const GpuMesh* c = r.find_mesh(coarse); c && c->lod; c = r.find_mesh(MeshId { c->lod }))
        if (c->lod == mesh.value)
            return;
    GpuMesh& m = r.meshes[mesh.value - 1];
    m.lod = coarse.value;
    m.lod_below_px = below_px;
}

Renderer::Stats Renderer::last_stats() const
{
    return m_impl->stats;
}

void Renderer::set_scene_scale(float scale)
{
    // Cleans the value as create() does. It takes effect at the next render(), which chooses the
    // quality again; until then scene_scale() reports the scale of the last frame.
    m_impl->desc.scene_scale
        = scale == 0.0f ? 0.0f : (std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f);
}

float Renderer::scene_scale() const
{
    return m_impl->quality.scene_scale;
}

Antialias Renderer::antialias() const
{
    return m_impl->quality.antialias;
}

Quality choose_quality(const RendererDesc& desc, bool software, glm::ivec2 drawable)
{
    Quality q;
    // Works in double, since the product of two large int sizes could overflow, and counts a zero
    // or negative side as 1.
    const auto pixels = [](glm::ivec2 d, float scale) {
        return static_cast<double>(std::max(d.x, 1)) * std::max(d.y, 1) * scale * scale;
    };
    const bool big = software && pixels(drawable, 1.0f) > k_software_full_res_pixels;
    // A positive scale in the description wins over the automatic choice. The automatic half scale
    // shades a quarter of the pixels and applies only to software GL with a large window.
    q.scene_scale = desc.scene_scale > 0.0f && std::isfinite(desc.scene_scale)
        ? std::clamp(desc.scene_scale, 0.25f, 1.0f)
        : (big ? 0.5f : 1.0f);
    if (desc.antialias != Antialias::Auto)
        q.antialias = desc.antialias;
    else
        q.antialias = software ? Antialias::Fxaa : Antialias::Msaa;
    // Blobs replace the shadow map when asked for, or when the choice is automatic on software GL;
    // they save the extra pass over the scene.
    q.blob_shadows = desc.shadows == ShadowMode::Blobs || (desc.shadows == ShadowMode::Auto && software);
    return q;
}

bool Renderer::is_software() const
{
    return m_impl->software;
}

// A colour texture of the given size, with a depth buffer if asked, for the
// 3D drawn offscreen; false if the driver refuses it (the 3D then draws
// straight into the window).
static bool ensure_target(Target& t, glm::ivec2 want, bool depth)
{
    // The usual case after the first frame. Storage is made again only when the size changes,
    // under the same names.
    if (t.fbo && t.size == want)
        return true;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.color);
        // The depth buffer is decided when the target is first made, so one target has to be asked
        // for with the same flag each time.
        if (depth)
            glGenRenderbuffers(1, &t.depth);
    }
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, want.x, want.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (t.depth) {
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, want.x, want.y);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The wanted size is at least 1 by 1, so a stored (0, 0) can never match it and the next call
    // tries again. Framebuffer 0 is bound on return, so callers bind their target afterwards.
    t.size = ok ? want : glm::ivec2(0);
    return ok;
}

// Multisampled colour and depth buffers of the given size; false if the
// driver offers no multisampling or refuses them (the 3D is then drawn
// without it).
static bool ensure_ms_target(MsTarget& t, glm::ivec2 want, int max_samples)
{
    const int samples = std::min(4, max_samples);
    // A single sample per pixel would smooth nothing, so the caller falls back to drawing without
    // these buffers.
    if (samples < 2)
        return false;
    if (t.fbo && t.size == want && t.samples == samples)
        return true;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenRenderbuffers(1, &t.color);
        glGenRenderbuffers(1, &t.depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    // Colour and depth must have the same sample count, or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, want.x, want.y);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, want.x, want.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    t.size = ok ? want : glm::ivec2(0);
    t.samples = ok ? samples : 0;
    return ok;
}

void Renderer::render(const Frame& f, glm::ivec2 drawable)
{
    Impl& r = *m_impl;
    r.stats = {};
    // GL state may have been touched since the last frame (uploads, other code).
    glBindVertexArray(0);
    r.bound_vao = 0;
    // A minimised window can report 0 by 0; at least one pixel keeps the divisions and texture
    // sizes below valid.
    drawable = glm::max(drawable, glm::ivec2(1));
    r.last_drawable = drawable;

    // Opaque items grouped by pattern (the program); each camera orders them
    // within a group. Blended ones are sorted per camera.
    r.opaque.clear();
    r.blended.clear();
    for (std::size_t i = 0; i < f.items.size(); ++i) {
        // Unknown meshes and fully transparent items are left out here. Alpha decides the rest: 1
        // or more is opaque, anything between 0 and 1 is blended.
        if (!r.find_mesh(f.items[i].mesh) || f.items[i].material.color.a <= 0.0f)
            continue;
        (f.items[i].material.color.a < 1.0f ? r.blended : r.opaque).push_back(i);
    }
    // camera_pass finds a program's group as a run of equal patterns, so this order is required.
    // Comparing the index last keeps the result the same from frame to frame.
    std::sort(r.opaque.begin(), r.opaque.end(), [&](std::size_t a, std::size_t b) {
        const DrawItem& x = f.items[a];
        const DrawItem& y = f.items[b];
        if (x.material.pattern != y.material.pattern)
            return x.material.pattern < y.material.pattern;
        return a < b;
    });

    r.quality = choose_quality(r.desc, r.software, drawable);
    if (!r.logged_quality || r.logged_quality->scene_scale != r.quality.scene_scale
        || r.logged_quality->antialias != r.quality.antialias
        || r.logged_quality->blob_shadows != r.quality.blob_shadows) {
        r.log->info("3D at {:.0f} % of {}x{} with {}, {} shadows{}", r.quality.scene_scale * 100.0f,
            drawable.x, drawable.y, antialias_name(r.quality.antialias),
            r.quality.blob_shadows ? "blob" : "mapped", r.software ? " (software GL)" : "");
        r.logged_quality = r.quality;
    }

    Impl::Passes p;
    p.order = camera_order(f.cameras);
    // order holds indices into f.cameras. Without cameras this is null, and what depends on it
    // does without.
    const CameraView* first = p.order.empty() ? nullptr : &f.cameras[p.order.front()];
    // Made once from the first camera and shared, so the shadow map is also placed for that camera
    // when others are drawn.
    p.light_vp = sun_view_projection(f.lighting, first, r.desc.shadow_map_px);
    p.shadows = f.lighting.shadows && !p.order.empty() && !r.quality.blob_shadows;
    // Must run before the erasures and the shadow pass, which read drawn_mesh and item_bounds.
    r.prepare_items(f, first, drawable);
    // Items too small on screen to draw at all (a level of no mesh).
    const auto vanished = [&](std::size_t i) { return r.drawn_mesh[i] == 0; };
    // From here on the items in both lists have a mesh that exists, which is why shadow_pass and
    // draw_items use find_mesh's result without checking it.
    std::erase_if(r.opaque, vanished);
    std::erase_if(r.blended, vanished);
    if (p.shadows)
        r.shadow_pass(f, p.light_vp);
    // Cleared even when blobs are off, because camera_pass draws whatever this list holds.
    r.blob_vertices.clear();
    if (f.lighting.shadows && r.quality.blob_shadows && first)
        r.prepare_blobs(f, glm::vec3(glm::inverse(first->view)[3]));

    r.billboard_vertices.clear();
    for (const Billboard& b : f.billboards) {
        if (b.size <= 0.0f || b.color.a <= 0.0f)
            continue;
        const float add = b.additive ? 1.0f : 0.0f;
        // Two triangles sharing the diagonal, wound the same way; this is done once for all
        // cameras.
        const std::array<glm::vec2, 6> corners { glm::vec2(-0.5f, -0.5f), glm::vec2(0.5f, -0.5f),
            glm::vec2(0.5f, 0.5f), glm::vec2(-0.5f, -0.5f), glm::vec2(0.5f, 0.5f), glm::vec2(-0.5f, 0.5f) };
        for (const auto& c : corners)
            r.billboard_vertices.push_back({ b.position, c, b.size, b.color, add });
    }
    if (!r.billboard_vertices.empty())
        stream(r.billboard_vbo, r.billboard_vertices);

    r.draw_3d(f, drawable, p);
    // draw_3d ends with the window bound, but the last viewport may be a single camera's. The UI
    // covers the whole window at full resolution even when the 3D was scaled down.
    glViewport(0, 0, drawable.x, drawable.y);
    r.ui_pass(f, drawable);
    r.bind_vao(0);
}

void Renderer::Impl::draw_3d(const Frame& f, glm::ivec2 drawable, const Passes& p)
{
    // Straight into the window when neither scaled nor smoothed; otherwise
    // into scene_target (through the multisampled buffers for MSAA), then
    // FXAA and the upscale as the frame needs them.
    const bool scaled = quality.scene_scale < 0.999f;
    // 1280 x 720 at half scale gives 640 x 360; the lower limit keeps a tiny window from asking
    // for an empty texture.
    const glm::ivec2 want = scaled
        ? glm::max(glm::ivec2(glm::round(glm::vec2(drawable) * quality.scene_scale)), glm::ivec2(1))
        : drawable;
    // The second test also creates the target, and only runs when one is needed. If the driver
    // refuses it, the 3D goes to the window at full size without smoothing.
    if ((!scaled && quality.antialias == Antialias::Off) || !ensure_target(scene_target, want, true)) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        scene_passes(f, drawable, p);
        return;
    }
    // Without usable multisampling the else branch draws into the same scene_target unsmoothed,
    // and the rest carries on as before.
    if (quality.antialias == Antialias::Msaa && ensure_ms_target(ms_target, want, max_samples)) {
        glBindFramebuffer(GL_FRAMEBUFFER, ms_target.fbo);
        scene_passes(f, want, p);
        // Resolves the samples into a plain texture that the present shader can read. A resolving
        // blit needs equal rectangles, so any stretching is left to present().
        glBindFramebuffer(GL_READ_FRAMEBUFFER, ms_target.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_target.fbo);
        glBlitFramebuffer(0, 0, want.x, want.y, 0, 0, want.x, want.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        ++stats.draw_calls;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, scene_target.fbo);
        scene_passes(f, want, p);
    }
    GLuint shown = scene_target.color;
    if (quality.antialias == Antialias::Fxaa) {
        // Nothing to stretch, so FXAA writes to the window itself and the present pass is saved.
        if (!scaled) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, drawable.x, drawable.y);
            fxaa(scene_target.color, want);
            return;
        }
        // FXAA runs at the reduced size, before the upscale smears the edges it looks for. If its
        // target is refused, the unsmoothed scene is presented.
        if (ensure_target(fxaa_target, want, false)) {
            glBindFramebuffer(GL_FRAMEBUFFER, fxaa_target.fbo);
            glViewport(0, 0, want.x, want.y);
            fxaa(scene_target.color, want);
            shown = fxaa_target.color;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawable.x, drawable.y);
    present(shown);
}

void Renderer::Impl::scene_passes(const Frame& f, glm::ivec2 size, const Passes& p)
{
    // A scissor left on would limit the clear, and a depth mask left off would block it for depth.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, size.x, size.y);
    glDepthMask(GL_TRUE);
    // Black shows wherever no camera's viewport reaches.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (std::size_t i : p.order) {
        const CameraView& c = f.cameras[i];
        const glm::ivec4 vp = viewport_pixels(c.viewport, size);
        // An empty viewport shows nothing, and its height of 0 would be a divisor in camera_pass.
        if (vp.z <= 0 || vp.w <= 0)
            continue;
        camera_pass(f, c, vp, p.light_vp, p.shadows);
    }
    glDisable(GL_SCISSOR_TEST);
}

void Renderer::Impl::shadow_pass(const Frame& f, const glm::mat4& light_vp)
{
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glViewport(0, 0, desc.shadow_map_px, desc.shadow_map_px);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    // Cleared before the early return below: the lit programs still read the map when nothing
    // casts, and would otherwise show the last frame's shadows.
    glClear(GL_DEPTH_BUFFER_BIT);
    // Front faces cast (closed meshes); culling the rest halves the software
    // rasteriser's work. The normal offset in mesh.vert keeps lit faces clean.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the sun, more on steep faces, so that a surface does not
    // shade itself through rounding.
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadow_program);
    // One instanced draw per mesh: the software rasteriser pays per draw far
    // more than per shadow-map pixel.
    // Casters outside the sun's box leave no mark on the map.
    const Frustum frustum = frustum_planes(light_vp);
    casters.clear();
    // Only the opaque list is walked, so blended items cast no shadow, and emissive ones are left
    // out too.
    for (std::size_t i : opaque) {
        const DrawItem& item = f.items[i];
        if (!item.cast_shadows || item.material.emissive)
            continue;
        const Sphere& s = item_bounds[i];
        if (sphere_in_frustum(frustum, s.centre, s.radius))
            casters.emplace_back(drawn_mesh[i], light_vp * item.model);
    }
    if (casters.empty()) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        return;
    }
    // Brings equal meshes next to each other, which the loop below relies on to form one draw per
    // mesh.
    std::stable_sort(
        casters.begin(), casters.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    instances.clear();
    for (const auto& c : casters)
        instances.push_back(c.second);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(glm::mat4)),
        instances.data(), GL_STREAM_DRAW);
    // [start, end) is a run of one mesh: ids 2, 2, 5 give the draws [0, 2) and [2, 3), each
    // reading its matrices from instance `start` on.
    for (std::size_t start = 0; start < casters.size();) {
        std::size_t end = start;
        while (end < casters.size() && casters[end].first == casters[start].first)
            ++end;
        const GpuMesh& m = *find_mesh(MeshId { casters[start].first });
        // The attribute pointers set next are stored in this VAO, so it has to be bound first.
        bind_vao(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
        instance_attributes(3, k_shadow_instance, sizeof(glm::mat4), start, true);
        const auto count = static_cast<GLsizei>(end - start);
        glDrawElementsInstanced(GL_TRIANGLES, m.index_count, GL_UNSIGNED_INT, nullptr, count);
        ++stats.draw_calls;
        stats.triangles += m.index_count / 3 * count;
        // The lit pass uses the same VAO with another instance layout, so these locations are
        // handed back switched off.
        instance_attributes(3, k_shadow_instance, sizeof(glm::mat4), 0, false);
        start = end;
    }
    // Left on, the offset would shift the depth of the camera passes as well.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::Impl::use_mesh_program(MeshProgram& p)
{
    glUseProgram(p.id);
    // Uniforms stay in the program object, so within one camera pass they are sent at the first
    // use only. The blended draws reuse what the opaque ones set.
    if (p.camera_stamp == camera_serial)
        return;
    p.camera_stamp = camera_serial;
    const Lighting& l = *lighting;
    glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(camera.view_proj));
    glUniformMatrix4fv(p.light_view_proj, 1, GL_FALSE, glm::value_ptr(camera.light_view_proj));
    glUniform1f(p.shadow_normal_offset, camera.shadow_normal_offset);
    glUniform3fv(p.to_sun, 1, glm::value_ptr(camera.to_sun));
    glUniform3fv(p.sun_color, 1, glm::value_ptr(l.sun_color));
    glUniform3fv(p.ambient, 1, glm::value_ptr(l.ambient));
    glUniform3fv(p.ground_ambient, 1, glm::value_ptr(l.ground_ambient));
    glUniform3fv(p.fog_color, 1, glm::value_ptr(l.fog_color));
    const glm::vec2 fog = fog_terms(l);
    glUniform2f(p.fog, fog.x, fog.y);
    glUniform3fv(p.camera_pos, 1, glm::value_ptr(camera.eye));
    glUniform1f(p.shadow_texel, camera.shadow_texel);
    // Unit 0 is where camera_pass binds the shadow texture.
    glUniform1i(p.shadow_map, 0);
}

void Renderer::Impl::draw_items(const Frame& f, const std::vector<std::size_t>& which, bool shadows)
{
    // Consecutive items of one program, mesh and winding make one instanced
    // draw; the caller's order is kept between and within draws.
    mesh_instances.clear();
    runs.clear();
    for (std::size_t i : which) {
        const DrawItem& item = f.items[i];
        const glm::mat3 m3(item.model);
        const float det = glm::determinant(m3);
        // A flattened model has no inverse for the normal matrix. For an even scale the limit lies
        // at 0.0001, whose cube is 1e-12.
        if (std::abs(det) < 1e-12f)
            continue; // flattened to nothing
        const Material& mat = item.material;
        const std::size_t program = pattern_index(mat.pattern);
        // A mirrored model, for example one scaled by (-1, 1, 1), has a negative determinant and
        // turns its triangles' winding round.
        const bool flipped = det < 0.0f;
        const std::uint32_t mesh = drawn_mesh[i];
        // Only neighbours are merged, so A A B A gives three runs. That keeps the back-to-front
        // order of blended items.
        if (runs.empty() || runs.back().mesh != mesh || runs.back().program != program
            || runs.back().flipped != flipped)
            runs.push_back({ mesh, program, flipped, mesh_instances.size(), 0 });
        ++runs.back().count;
        // The length of each column is the scale along that axis, whatever the rotation: a model
        // scaled by (2, 1, 3) gives just that.
        const glm::vec3 scale(glm::length(m3[0]), glm::length(m3[1]), glm::length(m3[2]));
        // The inverse transpose keeps normals at right angles to the surface under uneven scale:
        // stretching x by 2 halves a normal's x.
        mesh_instances.push_back({ item.model, glm::transpose(glm::inverse(m3)), mat.color, mat.pattern_color,
            glm::vec4(scale, mat.pattern_scale), mat.emissive ? 1.0f : 0.0f });
    }
    if (runs.empty())
        return;
    glBindBuffer(GL_ARRAY_BUFFER, mesh_instance_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh_instances.size() * sizeof(MeshInstance)),
        mesh_instances.data(), GL_STREAM_DRAW);
    auto& programs = mesh_programs[shadows ? 1 : 0];
    MeshProgram* current = nullptr;
    for (const Run& run : runs) {
        MeshProgram& p = programs[run.program];
        if (&p != current) {
            use_mesh_program(p);
            current = &p;
        }
        // Culling drops back faces, so a mirrored run has to count clockwise triangles as the
        // front, or its inside would show.
        glFrontFace(run.flipped ? GL_CW : GL_CCW);
        const GpuMesh& m = *find_mesh(MeshId { run.mesh });
        bind_vao(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, mesh_instance_vbo);
        instance_attributes(3, k_mesh_instance, sizeof(MeshInstance), run.first, true);
        glDrawElementsInstanced(
            GL_TRIANGLES, m.index_count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(run.count));
        instance_attributes(3, k_mesh_instance, sizeof(MeshInstance), 0, false);
        ++stats.draw_calls;
        stats.triangles += m.index_count / 3 * static_cast<int>(run.count);
    }
    // The other passes take counter-clockwise fronts for granted.
    glFrontFace(GL_CCW);
}

void Renderer::Impl::camera_pass(
    const Frame& f, const CameraView& c, glm::ivec4 vp, const glm::mat4& light_vp, bool shadows)
{
    glViewport(vp.x, vp.y, vp.z, vp.w);
    glScissor(vp.x, vp.y, vp.z, vp.w);
    // glClear ignores the viewport but obeys the scissor, so the depth clear below stays inside
    // this camera's rectangle. Colour is not cleared, so a camera without a sky draws over what
    // earlier ones left.
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);

    const Lighting& l = f.lighting;
    const glm::mat4 proj = projection(c, static_cast<float>(vp.z) / static_cast<float>(vp.w));
    // A new number makes the stamp in each mesh program out of date, and use_mesh_program sends
    // the new camera's uniforms.
    ++camera_serial;
    lighting = &l;
    camera.view_proj = proj * c.view;
    camera.light_view_proj = light_vp;
    // The inverse of the view takes camera space to the world, so its last column is the eye's
    // position.
    camera.eye = glm::vec3(glm::inverse(c.view)[3]);
    // Normalising a zero vector would give NaN; without a direction the sun stands straight
    // overhead.
    camera.to_sun
        = glm::length(l.sun_direction) > 1e-6f ? -glm::normalize(l.sun_direction) : glm::vec3(0, 1, 0);
    // The width of one shadow texel in the world. A radius of 64 on a 1024 map gives 128 / 1024 =
    // 0.125, and the normal offset of one and a half texels is then 0.1875.
    const float texel_world = 2.0f * std::max(l.shadow_radius, 0.1f) / static_cast<float>(desc.shadow_map_px);
    camera.shadow_normal_offset = 1.5f * texel_world;
    camera.shadow_texel = 1.0f / static_cast<float>(desc.shadow_map_px);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadow_texture);
    // Culled to the camera. Within each program the items of one mesh go
    // together (one instanced draw), nearest first by the far side of their
    // bounds, and the meshes by their nearest item: big items under
    // everything (the ground) come last, so hidden pixels fail the depth
    // test before shading, which software GL pays for per pixel.
    const Frustum frustum = frustum_planes(camera.view_proj);
    visible.clear();
    // One turn per pattern: [start, end) is a run that render() sorted together, culled and
    // ordered on its own, so programs change once per pattern.
    for (std::size_t start = 0; start < opaque.size();) {
        const Pattern group = f.items[opaque[start]].material.pattern;
        std::size_t end = start;
        visible_sorted.clear();
        for (; end < opaque.size() && f.items[opaque[end]].material.pattern == group; ++end) {
            const std::size_t i = opaque[end];
            const Sphere& s = item_bounds[i];
            if (sphere_in_frustum(frustum, s.centre, s.radius))
                visible_sorted.push_back({ glm::length(s.centre - camera.eye) + s.radius, drawn_mesh[i], i });
        }
        // Used for two sorts. In the first each mesh_key is 0, so items group by mesh and then by
        // distance. Say mesh 1 has key 8 and mesh 2 has keys 5 and 30: the mesh keys become 8, 5,
        // 5, and the second sort puts both items of mesh 2 before mesh 1.
        const auto by = [](const auto& a, const auto& b) {
            return std::tie(a.mesh_key, a.mesh, a.key, a.item) < std::tie(b.mesh_key, b.mesh, b.key, b.item);
        };
        // Nearest first within each mesh; then each mesh takes its first key.
        std::sort(visible_sorted.begin(), visible_sorted.end(), by);
        for (std::size_t k = 0; k < visible_sorted.size(); ++k)
            visible_sorted[k].mesh_key = k > 0 && visible_sorted[k - 1].mesh == visible_sorted[k].mesh
                ? visible_sorted[k - 1].mesh_key
                : visible_sorted[k].key;
        std::sort(visible_sorted.begin(), visible_sorted.end(), by);
        for (const auto& v : visible_sorted)
            visible.push_back(v.item);
        start = end;
    }
    draw_items(f, visible, shadows);

    // Blobs darken the ground drawn so far; they write no depth.
    if (!blob_vertices.empty()) {
        glEnable(GL_BLEND);
        // The result is source + ground * (1 - alpha): a blob pixel of alpha 0.25 keeps three
        // quarters of the ground's colour.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Negative values pull the blobs towards the viewer, so they win the depth test against
        // the ground just beneath them.
        glPolygonOffset(-1.0f, -2.0f);
        glUseProgram(blob_program);
        glUniformMatrix4fv(blob_view_proj, 1, GL_FALSE, glm::value_ptr(camera.view_proj));
        bind_vao(blob_vao);
        const auto count = static_cast<GLsizei>(blob_vertices.size());
        glDrawArrays(GL_TRIANGLES, 0, count);
        ++stats.draw_calls;
        stats.triangles += count / 3;
        // The sky and the blended items follow, and they expect this state to be undone.
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
    }

    // The sky goes behind everything drawn, at the far plane, so only the
    // pixels the scene left open are shaded.
    if (c.clear) {
        // The sky has the depth of the far plane, equal to the cleared depth, which GL_LESS would
        // reject.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(sky.id);
        // Only the rotation of the view is kept, so the sky depends on where the camera looks and
        // not on where it stands.
        const glm::mat4 inv = glm::inverse(proj * glm::mat4(glm::mat3(c.view)));
        glUniformMatrix4fv(sky.inv_view_proj, 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3fv(sky.sky_top, 1, glm::value_ptr(l.sky_top));
        glUniform3fv(sky.sky_horizon, 1, glm::value_ptr(l.sky_horizon));
        glUniform3fv(sky.to_sun, 1, glm::value_ptr(camera.to_sun));
        glUniform3fv(sky.sun_color, 1, glm::value_ptr(l.sun_color));
        glUniform3fv(sky.fog_color, 1, glm::value_ptr(l.fog_color));
        const glm::vec2 fog = fog_terms(l);
        glUniform2f(sky.fog, fog.x, fog.y);
        // The land is flat and open to the sky: lit from straight above.
        const glm::vec3 land
            = glm::vec3(l.horizon_ground) * (l.ambient + l.sun_color * std::max(camera.to_sun.y, 0.0f));
        glUniform4f(sky.ground, land.r, land.g, land.b, std::clamp(l.horizon_ground.a, 0.0f, 1.0f));
        glUniform3fv(sky.eye, 1, glm::value_ptr(camera.eye));
        // Sent as a sine, within 0 to 30 degrees: 30 gives 0.5.
        glUniform1f(sky.hills, std::sin(glm::radians(std::clamp(l.hills_deg, 0.0f, 30.0f))));
        bind_vao(empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.draw_calls;
        ++stats.triangles;
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
    }

    if (!blended.empty()) {
        blended_sorted.clear();
        for (std::size_t i : blended) {
            // Sorted by the distance to the model's origin and not to its bounds, so large
            // overlapping items can still come in an order that is wrong in places.
            const glm::vec3 centre(f.items[i].model[3]);
            blended_sorted.emplace_back(glm::length(centre - camera.eye), i);
        }
        // Farthest first, because each layer blends over what is already there.
        std::sort(blended_sorted.begin(), blended_sorted.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
        back_to_front.clear();
        for (const auto& [d, i] : blended_sorted)
            back_to_front.push_back(i);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // The depth test stays on, so opaque things still hide blended ones, but blended items do
        // not hide each other.
        glDepthMask(GL_FALSE);
        draw_items(f, back_to_front, shadows);
        glDepthMask(GL_TRUE);
    }

    if (!billboard_vertices.empty()) {
        glEnable(GL_BLEND);
        // Source colour is added as it is and alpha only fades what lies behind. A fragment of
        // alpha 0 therefore purely adds light, and one pass can mix additive and ordinary
        // billboards.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(billboard_program);
        glUniformMatrix4fv(billboard_view, 1, GL_FALSE, glm::value_ptr(c.view));
        glUniformMatrix4fv(billboard_proj, 1, GL_FALSE, glm::value_ptr(proj));
        bind_vao(billboard_vao);
        const auto count = static_cast<GLsizei>(billboard_vertices.size());
        glDrawArrays(GL_TRIANGLES, 0, count);
        ++stats.draw_calls;
        stats.triangles += count / 3;
        // Blending stays on and culling off here; the passes that can follow each set both for
        // themselves.
        glDepthMask(GL_TRUE);
    }
}

void Renderer::Impl::ui_pass(const Frame& f, glm::ivec2 drawable)
{
    if (f.ui.empty())
        return;
    // Starts the frame's list again while the old batches keep their memory.
    ui_batch_count = 0;
    // Rects and glyphs use different programs. A quad joins the latest batch
    // of its kind that nothing drawn since overlaps, so a canvas of labels on
    // panels takes a few draws rather than one per switch, in the same look.
    // skip: a batch this quad may pass over although it overlaps its bounds
    // (the other pieces of the same rounded rect, which share no pixel).
    // joined_over: set when the quad joined a batch that already held
    // something under it.
    constexpr std::size_t none = ~std::size_t(0);
    const auto batch_index = [&](const std::optional<glm::vec4>& clip, GLuint texture, int program,
                                 glm::vec4 rect, std::size_t skip, bool* joined_over) -> std::size_t {
        if (joined_over)
            *joined_over = false;
        std::optional<glm::ivec4> sc;
        if (clip)
            sc = scissor_from_ui_clip(*clip, drawable);
        const glm::vec4 box(rect.x, rect.y, rect.x + rect.z, rect.y + rect.w);
        // The comparisons are strict, so quads that only touch do not overlap: 0 to 10 beside 10
        // to 20 may still be reordered.
        const auto overlaps
            = [&](const glm::vec4& b) { return box.x < b.z && b.x < box.z && box.y < b.w && b.y < box.w; };
        constexpr std::size_t look_back = 8;
        // Looks from the newest batch back over at most eight. For a panel, its label and a second
        // panel beside them, the second panel steps over the label's batch and joins the first. If
        // it covered the label, the search would stop and a new batch would begin, to be drawn
        // later.
        for (std::size_t k = ui_batch_count; k > 0 && ui_batch_count - k < look_back; --k) {
            UiBatch& b = ui_batches[k - 1];
            if (b.program == program && b.scissor == sc && b.texture == texture) {
                if (joined_over)
                    *joined_over = overlaps(b.bounds);
                // The union may take in empty space between quads. That can only cause a false
                // overlap and one more batch, not a wrong order.
                b.bounds = glm::vec4(glm::min(glm::vec2(b.bounds), glm::vec2(box)),
                    glm::max(glm::vec2(b.bounds.z, b.bounds.w), glm::vec2(box.z, box.w)));
                return k - 1;
            }
            if (k - 1 != skip && overlaps(b.bounds))
                break; // drawn after b and under this quad: keep the order
        }
        // The pool grows only when a frame needs more batches than any before. Growing can move
        // the batches, which is why an index is returned and not a reference.
        if (ui_batch_count == ui_batches.size())
            ui_batches.emplace_back();
        UiBatch& b = ui_batches[ui_batch_count++];
        b.vertices.clear();
        b.scissor = sc;
        b.texture = texture;
        b.program = program;
        b.bounds = box;
        return ui_batch_count - 1;
    };
    const auto batch_for
        = [&](const std::optional<glm::vec4>& clip, GLuint texture, int program, glm::vec4 rect) -> UiBatch& {
        return ui_batches[batch_index(clip, texture, program, rect, none, nullptr)];
    };
    // A quad's corners, turned clockwise about `about` (screen y points down).
    struct Turn {
        glm::vec2 about { 0 };
        float c = 1, s = 0;
        glm::vec2 apply(glm::vec2 p) const
        {
            const glm::vec2 d = p - about;
            // With y pointing down a positive angle turns clockwise: at 90 degrees the offset (1,
            // 0) becomes (0, 1), so the right side goes to the bottom.
            return about + glm::vec2(d.x * c - d.y * s, d.x * s + d.y * c);
        }
    };
    const auto turn_about = [](glm::vec4 rect, float degrees) {
        const float a = glm::radians(degrees);
        return Turn { glm::vec2(rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f), std::cos(a), std::sin(a) };
    };
    constexpr std::array<glm::vec2, 6> corner { glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1),
        glm::vec2(0, 0), glm::vec2(1, 1), glm::vec2(0, 1) };
    // The screen box a quad covers once turned, for batching.
    const auto bounds = [&](glm::vec4 rect, const Turn& t) {
        // Zero degrees gives exactly sine 0 and cosine 1, so upright quads, the common case, skip
        // the corner loop.
        if (t.s == 0.0f && t.c == 1.0f)
            return rect;
        glm::vec2 lo(1e30f), hi(-1e30f);
        for (const auto& k : corner) {
            const glm::vec2 p = t.apply(glm::vec2(rect) + k * glm::vec2(rect.z, rect.w));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        return glm::vec4(lo, hi - lo);
    };
    const auto quad = [&](UiBatch& b, glm::vec4 rect, glm::vec4 local, glm::vec4 color, glm::vec4 shape,
                          glm::vec2 fill, const Turn& t) {
        const glm::vec2 p0(rect.x, rect.y);
        const glm::vec2 p1(rect.x + rect.z, rect.y + rect.w);
        for (const auto& k : corner) {
            // Only the position is turned. The local coordinates stay those of the upright rect,
            // so the shader can work in the rect's own frame.
            const glm::vec2 pos = t.apply(glm::mix(p0, p1, k));
            const glm::vec2 l(glm::mix(local.x, local.z, k.x), glm::mix(local.y, local.w, k.y));
            b.vertices.push_back({ pos, l, color, shape, fill });
        }
    };
    // A rounded rect, upright: its four corners are quarters of the atlas's
    // disc and the rest three flat quads (a cross), the fewest triangles and
    // texture reads; its straight edges lie on the pixel grid's own edges.
    const auto rounded = [&](const std::optional<glm::vec4>& clip, glm::vec4 rc, float radius,
                             glm::vec4 color, const Turn& t) {
        // No more than half the shorter side, or the corners would overlap: a 100 x 30 rect asking
        // for 40 gets 15 and round ends.
        const float r = std::min(radius, std::min(rc.z, rc.w) * 0.5f);
        const glm::vec4 box = bounds(rc, t);
        bool corners_over = false;
        const std::size_t ai = batch_index(clip, ui_atlas_texture, 3, box, none, &corners_over);
        // The flat pieces may go into an earlier batch, past the corners',
        // only if that batch holds nothing else under them (a disc drawn
        // just before would cover them).
        const std::size_t fi = batch_index(clip, 0, 0, box, corners_over ? none : ai, nullptr);
        // Taken only now that both lookups are done, since the second may have grown ui_batches
        // and moved the first batch.
        UiBatch& atlas_b = ui_batches[ai];
        UiBatch& flat_b = ui_batches[fi];
        const glm::vec2 mid((disc_uv.x + disc_uv.z) * 0.5f, (disc_uv.y + disc_uv.w) * 0.5f);
        const float x1 = rc.x + rc.z, y1 = rc.y + rc.w;
        // For 100 x 40 with r = 10 these are 80 x 40 in the middle and 10 x 20 at each side. With
        // four corners of 10 x 10 that makes 3600 + 400 = 4000, the whole rect with no pixel drawn
        // twice, which matters for see-through colours.
        const glm::vec4 flat[] = { { rc.x + r, rc.y, rc.z - 2 * r, rc.w },
            { rc.x, rc.y + r, r, rc.w - 2 * r }, { x1 - r, rc.y + r, r, rc.w - 2 * r } };
        // When r is half the height the side pieces have no height left, and when it is half the
        // width the middle has no width.
        for (const glm::vec4& q : flat)
            if (q.z > 0.0f && q.w > 0.0f)
                quad(flat_b, q, glm::vec4(0), color, glm::vec4(0), glm::vec2(0), t);
        // Each corner shows the quarter of the disc that faces the same way, between the disc's
        // edge and its midpoint.
        quad(atlas_b, { rc.x, rc.y, r, r }, { disc_uv.x, disc_uv.y, mid.x, mid.y }, color, glm::vec4(0),
            glm::vec2(0), t);
        quad(atlas_b, { x1 - r, rc.y, r, r }, { mid.x, disc_uv.y, disc_uv.z, mid.y }, color, glm::vec4(0),
            glm::vec2(0), t);
        quad(atlas_b, { rc.x, y1 - r, r, r }, { disc_uv.x, mid.y, mid.x, disc_uv.w }, color, glm::vec4(0),
            glm::vec2(0), t);
        quad(atlas_b, { x1 - r, y1 - r, r, r }, { mid.x, mid.y, disc_uv.z, disc_uv.w }, color, glm::vec4(0),
            glm::vec2(0), t);
    };

    for (const UiCommand& cmd : f.ui) {
        if (cmd.kind == UiCommand::Kind::Rect) {
            const UiRect* rect = &cmd.rect;
            const glm::vec4 rc = rect->rect;
            const float amount = std::clamp(rect->fill_amount, 0.0f, 1.0f);
            // An empty or invisible rect, or a fill at 0, draws nothing and must not open a batch.
            if (rc.z <= 0.0f || rc.w <= 0.0f || rect->color.a <= 0.0f
                || (rect->fill != FillMode::None && amount <= 0.0f))
                continue;
            const Turn t = turn_about(rc, rect->rotation_deg);
            const glm::vec2 half(rc.z * 0.5f, rc.w * 0.5f);
            // A fill that has reached 1 looks like no fill at all and can take the cheaper paths
            // below.
            const bool fills = rect->fill != FillMode::None && amount < 1.0f;
            // Turned, its edges cross pixels: the distance program keeps them smooth.
            if (fills || (t.s != 0.0f && rect->icon < 0)) {
                // Here local runs from -half to half, in pixels from the centre, so the shader can
                // measure distances to the edges and the fill.
                UiBatch& b = batch_for(cmd.clip, 0, 1, bounds(rc, t));
                quad(b, rc, glm::vec4(-half, half), rect->color,
                    glm::vec4(half, std::max(rect->corner_radius_px, 0.0f), 0.0f),
                    glm::vec2(static_cast<float>(rect->fill), amount), t);
                continue;
            }
            if (rect->icon >= 0 && static_cast<std::size_t>(rect->icon) < icon_uv.size()) {
                quad(batch_for(cmd.clip, ui_atlas_texture, 3, bounds(rc, t)), rc,
                    icon_uv[static_cast<std::size_t>(rect->icon)], rect->color, glm::vec4(0), glm::vec2(0),
                    t);
            } else if (rect->icon >= 0) {
                continue; // no such icon: nothing rather than a square
            } else if (rect->corner_radius_px >= 0.5f) {
                // Only upright rects get here, as turned ones without an icon were sent to the
                // fill program above.
                rounded(cmd.clip, rc, rect->corner_radius_px, rect->color, t);
            } else {
                quad(batch_for(cmd.clip, 0, 0, bounds(rc, t)), rc, glm::vec4(0), rect->color, glm::vec4(0),
                    glm::vec2(0), t);
            }
        } else {
            const UiText* text = &cmd.text;
            if (text->text.empty() || text->color.a <= 0.0f)
                continue;
            // The warning is given once for the renderer's life, as the same text would otherwise
            // repeat it each frame.
            if (text->font < 0 || static_cast<std::size_t>(text->font) >= fonts.size()) {
                if (!warned_missing_font) {
                    log->warn("text \"{}\" asks for font {} of {} loaded; text is not drawn", text->text,
                        text->font, fonts.size());
                    warned_missing_font = true;
                }
                continue;
            }
            const FontSlot& slot = fonts[static_cast<std::size_t>(text->font)];
            // The text turns as a whole about the middle of its rect, and the glyphs share this
            // one turn.
            const Turn t = turn_about(text->rect, text->rotation_deg);
            // Each glyph looks for its batch with its own box; neighbours on one line normally
            // find the batch that the first one opened.
            for (const GlyphQuad& g : slot.font.layout(*text))
                quad(batch_for(cmd.clip, slot.texture, 2, bounds(g.rect, t)), g.rect, g.uv, text->color,
                    glm::vec4(0, 0, 0, 1), glm::vec2(0), t);
        }
    }
    ui_vertices.clear();
    // All batches go into one upload, one after the other in drawing order, and each is then drawn
    // as a range of it.
    for (std::size_t k = 0; k < ui_batch_count; ++k)
        ui_vertices.insert(ui_vertices.end(), ui_batches[k].vertices.begin(), ui_batches[k].vertices.end());
    if (ui_vertices.empty())
        return;

    stream(ui_vbo, ui_vertices);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The four programs each hold their own copy of these uniforms, and the window may have
    // changed size since the last frame.
    for (std::size_t i = 0; i < ui_programs.size(); ++i) {
        glUseProgram(ui_programs[i]);
        glUniform2f(ui_screen[i], static_cast<float>(drawable.x), static_cast<float>(drawable.y));
        glUniform1i(ui_atlas[i], 0);
    }
    glActiveTexture(GL_TEXTURE0);
    bind_vao(ui_vao);
    int program = -1;
    std::size_t first = 0;
    for (std::size_t k = 0; k < ui_batch_count; ++k) {
        const UiBatch& b = ui_batches[k];
        const std::size_t count = b.vertices.size();
        // The start is taken and `first` moved on before the skips below, or the batches after a
        // skipped one would draw the wrong vertices. Counts of 6, 12 and 6 start at 0, 6 and 18.
        const std::size_t at = first;
        first += count;
        if (count == 0)
            continue;
        if (b.scissor) {
            // A clip wholly outside the window leaves nothing to draw, and GL rejects a negative
            // scissor size.
            if (b.scissor->z <= 0 || b.scissor->w <= 0)
                continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(b.scissor->x, b.scissor->y, b.scissor->z, b.scissor->w);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        if (program != b.program) {
            program = b.program;
            glUseProgram(ui_programs[static_cast<std::size_t>(program)]);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : blank_texture);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(at), static_cast<GLsizei>(count));
        ++stats.draw_calls;
        stats.triangles += static_cast<int>(count / 3);
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // The next frame clears depth, which needs the mask on.
    glDepthMask(GL_TRUE);
}

Image Renderer::read_pixels() const
{
    // The size of the last frame drawn; before the first one it is 0 by 0 and the image comes back
    // empty.
    const glm::ivec2 size = m_impl->last_drawable;
    Image img { size.x, size.y, {} };
    if (size.x <= 0 || size.y <= 0)
        return img;
    const std::size_t row = static_cast<std::size_t>(size.x) * 4;
    std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(size.y));
    // Reads the window's own buffer. Its contents are undefined after a buffer swap, so the call
    // belongs between render() and the swap.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    img.rgba.resize(bottom_up.size());
    // GL delivers the bottom row first and Image wants the top one first: with a height of 3, row
    // 0 is copied from row 2.
    for (int y = 0; y < size.y; ++y)
        std::copy_n(
            bottom_up.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(size.y - 1 - y)),
            row, img.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
    return img;
}

} // namespace engine::render
