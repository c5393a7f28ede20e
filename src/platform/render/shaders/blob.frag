// A shadow blob: dark in the middle of a rounded rectangle (a squircle, so
// a long vehicle's patch reaches its corners), soft towards the rim.
// Premultiplied: it darkens what lies beneath.
in vec2 v_corner; // -1..1 across the patch
in float v_opacity;

out vec4 o_color;

void main()
{
    vec2 q = v_corner * v_corner;
    float r = sqrt(sqrt(dot(q, q)));
    o_color = vec4(0.0, 0.0, 0.0, v_opacity * (1.0 - smoothstep(0.6, 1.0, r)));
}
