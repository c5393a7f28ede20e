// Lit meshes: world position for fog, object-space metres for patterns and
// a light-space position, nudged along the normal, for the sun's shadow.
in vec3 a_position;
in vec3 a_normal;
in vec2 a_uv;

uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view_proj;
uniform mat4 u_light_view_proj;
uniform vec3 u_obj_scale;
uniform float u_shadow_normal_offset;

out vec3 v_world;
out vec3 v_normal;
out vec3 v_obj;
out vec3 v_obj_normal;
out vec4 v_light_pos;
out vec2 v_uv;

void main()
{
    vec4 world = u_model * vec4(a_position, 1.0);
    vec3 n = normalize(u_normal_matrix * a_normal);
    v_world = world.xyz;
    v_normal = n;
    v_obj = a_position * u_obj_scale;
    v_obj_normal = a_normal;
    v_light_pos = u_light_view_proj * vec4(world.xyz + n * u_shadow_normal_offset, 1.0);
    v_uv = a_uv;
    gl_Position = u_view_proj * world;
}
