// Depth only, from the sun: one instanced draw per mesh, each instance
// carrying its own light-space transform.
in vec3 a_position;
in mat4 a_light_mvp;

void main() { gl_Position = a_light_mvp * vec4(a_position, 1.0); }
