// UI quads in drawable pixels, origin top-left.
in vec2 a_pos;
in vec2 a_local; // filled rects: pixels from the rect's centre; otherwise: atlas uv
in vec4 a_color;
in vec4 a_shape; // filled rects: half width, half height, corner radius
in vec2 a_fill; // mode (0 none, 1 horizontal, 2 vertical, 3 radial), amount

uniform vec2 u_screen;

out vec2 v_local;
out vec4 v_color;
out vec4 v_shape;
out vec2 v_fill;

void main()
{
    v_local = a_local;
    v_color = a_color;
    v_shape = a_shape;
    v_fill = a_fill;
    vec2 ndc = a_pos / u_screen * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
