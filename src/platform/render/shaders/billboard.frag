// A soft disc, premultiplied; additive sprites write no alpha so the same
// blend (one, one minus source alpha) adds them.
in vec2 v_corner;
in vec4 v_color;
in float v_additive;

out vec4 o_color;

void main()
{
    float r = length(v_corner);
    float a = v_color.a * (1.0 - smoothstep(0.4, 1.0, r));
    if (a <= 0.0)
        discard;
    o_color = vec4(v_color.rgb * a, v_additive > 0.5 ? 0.0 : a);
}
