// Lit meshes, drawn instanced: each instance brings its transform and
// material. The light is worked out here, per vertex (the faces are flat or
// gently curved, so per pixel it would look the same at several times the
// cost on software GL): hemisphere ambient and the sun's Lambert term, which
// the pixel scales by the shadow. Out go those, the offset from the camera
// for fog, object-space metres for patterns, a light-space position nudged
// along the normal for the sun's shadow, and the material, flat.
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
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
uniform vec3 u_ambient; // from the sky, onto faces looking up
uniform vec3 u_ground_ambient; // from the ground, onto faces looking down
uniform vec3 u_camera_pos;

out vec3 v_from_camera;
out vec3 v_ambient;
out vec3 v_direct;
out vec3 v_obj;
out vec3 v_obj_normal;
out vec4 v_light_pos;
out vec2 v_uv;
flat out vec4 v_color;
flat out vec4 v_pattern_color;
flat out vec4 v_params;
out vec4 v_vertex_color;
out float v_paint;

void main()
{
    vec4 world = a_model * vec4(a_position, 1.0);
    vec3 n = normalize(a_normal_matrix * a_normal);
    v_from_camera = world.xyz - u_camera_pos;
    // Emissive surfaces (a glowing material, or a model's lamps and lit
    // windows) show their own colour, unlit.
    float lit = 1.0 - max(a_emissive, a_vertex_color.a);
    v_ambient = mix(vec3(1.0), mix(u_ground_ambient, u_ambient, 0.5 + 0.5 * n.y), lit);
    v_direct = u_sun_color * (max(dot(n, u_to_sun), 0.0) * lit);
    v_obj = a_position * a_params.xyz;
    v_obj_normal = a_normal;
    v_light_pos = u_light_view_proj * vec4(world.xyz + n * u_shadow_normal_offset, 1.0);
    v_uv = a_uv;
    v_color = a_color;
    v_pattern_color = a_pattern_color;
    v_params = a_params;
    v_vertex_color = a_vertex_color;
    v_paint = a_paint;
    gl_Position = u_view_proj * world;
}
