// Camera-facing sprites: the corner offset is applied in view space.
in vec3 a_center;
in vec2 a_corner; // -0.5..0.5
in float a_size;
in vec4 a_color;
in float a_additive;

uniform mat4 u_view;
uniform mat4 u_proj;

out vec2 v_corner;
out vec4 v_color;
out float v_additive;

void main()
{
    vec4 p = u_view * vec4(a_center, 1.0);
    p.xy += a_corner * a_size;
    v_corner = a_corner * 2.0;
    v_color = a_color;
    v_additive = a_additive;
    gl_Position = u_proj * p;
}
