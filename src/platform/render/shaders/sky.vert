// One triangle covering the viewport, at the far plane, carrying the view
// ray of each corner (homogeneous, so it interpolates correctly).
uniform mat4 u_inv_view_proj; // of the camera's rotation only

out vec4 v_ray;

void main()
{
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    v_ray = u_inv_view_proj * vec4(p, 1.0, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
