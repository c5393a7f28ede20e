// The scaled-down scene stretched over the window, filtered by the sampler.
in vec2 v_uv;

uniform sampler2D u_scene;

out vec4 o_color;

void main() { o_color = texture(u_scene, v_uv); }
