// src/platform/render/shader_source.h
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

// A shader body as written in src/platform/render/shaders, without #version.
struct ShaderSource {
    std::string_view name; // file name, e.g. "mesh.vert"
    std::string_view body;
};

// Every shader of the module, embedded at build time.
const std::vector<ShaderSource>& embedded_shaders();

// The body of a named shader; empty if there is none of that name.
std::string_view shader_body(std::string_view name);

enum class GlslTarget { Desktop330, WebGl300Es };

// The header a body needs for the target: "#version 330 core" or
// "#version 300 es" with a default float precision.
std::string_view glsl_header(GlslTarget target);

// Header, then `defines` (whole "#define NAME VALUE" lines), then the body:
// ready for glShaderSource.
std::string with_glsl_header(std::string_view body, GlslTarget target, std::string_view defines = {});

// The target this build runs on (WebGL 2 under emscripten).
constexpr GlslTarget native_glsl_target()
{
#ifdef __EMSCRIPTEN__
    return GlslTarget::WebGl300Es;
#else
    return GlslTarget::Desktop330;
#endif
}

} // namespace engine::render
