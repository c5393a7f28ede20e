// Lit meshes, drawn instanced: each instance brings its transform and
// material. Out go the world position for fog, object-space metres for
// patterns, a light-space position nudged along the normal for the sun's
// shadow, and the material, flat.
in vec3 a_position;
in vec3 a_normal;
in vec2 a_uv;
in mat4 a_model;
in mat3 a_normal_matrix;
in vec4 a_color;
in vec4 a_pattern_color;
in vec4 a_params; // object scale xyz, pattern scale
in float a_emissive;
in vec4 a_vertex_color; // rgb base colour, a glow
in float a_paint; // 1: tinted by the instance colour

uniform mat4 u_view_proj;
uniform mat4 u_light_view_proj;
uniform float u_shadow_normal_offset;

out vec3 v_world;
out vec3 v_normal;
out vec3 v_obj;
out vec3 v_obj_normal;
out vec4 v_light_pos;
out vec2 v_uv;
flat out vec4 v_color;
flat out vec4 v_pattern_color;
flat out vec4 v_params;
flat out float v_emissive;
out vec4 v_vertex_color;
out float v_paint;

void main()
{
    vec4 world = a_model * vec4(a_position, 1.0);
    vec3 n = normalize(a_normal_matrix * a_normal);
    v_world = world.xyz;
    v_normal = n;
    v_obj = a_position * a_params.xyz;
    v_obj_normal = a_normal;
    v_light_pos = u_light_view_proj * vec4(world.xyz + n * u_shadow_normal_offset, 1.0);
    v_uv = a_uv;
    v_color = a_color;
    v_pattern_color = a_pattern_color;
    v_params = a_params;
    v_emissive = a_emissive;
    v_vertex_color = a_vertex_color;
    v_paint = a_paint;
    gl_Position = u_view_proj * world;
}
