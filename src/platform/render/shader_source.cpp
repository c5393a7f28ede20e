/*
 * Finds an embedded shader body by name and puts the target's GLSL header in front of it, since
 * the stored bodies carry no #version line.
 */
#include "platform/render/shader_source.h"

namespace engine::render {

std::string_view shader_body(std::string_view name)
{
    for (const auto& s : embedded_shaders())
        if (s.name == name)
            return s.body;
    return {};
}

std::string_view glsl_header(GlslTarget target)
{
    switch (target) {
    case GlslTarget::Desktop330:
        return "#version 330 core\n";
    case GlslTarget::WebGl300Es:
        return "#version 300 es\nprecision highp float;\n";
    }
    return {};
}

std::string with_glsl_header(std::string_view body, GlslTarget target, std::string_view defines)
{
    std::string out(glsl_header(target));
    // Defines go after the header because GLSL wants #version first.
    out += defines;
    out += body;
    return out;
}

} // namespace engine::render
