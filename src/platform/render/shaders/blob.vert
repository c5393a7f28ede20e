// Shadow blobs: quads lying on the ground, corners placed by the renderer.
in vec3 a_position;
in vec2 a_corner; // -0.5..0.5
in float a_opacity;

uniform mat4 u_view_proj;

out vec2 v_corner;
out float v_opacity;

void main()
{
    v_corner = a_corner * 2.0;
    v_opacity = a_opacity;
    gl_Position = u_view_proj * vec4(a_position, 1.0);
}
