// Shadow blobs: quads lying on the ground, corners placed by the renderer;
// billboard.frag shades them as soft dark discs.
in vec3 a_position;
in vec2 a_corner; // -0.5..0.5
in float a_opacity;

uniform mat4 u_view_proj;

out vec2 v_corner;
out vec4 v_color;
out float v_additive;

void main()
{
    v_corner = a_corner * 2.0;
    v_color = vec4(0.0, 0.0, 0.0, a_opacity);
    v_additive = 0.0;
    gl_Position = u_view_proj * vec4(a_position, 1.0);
}
