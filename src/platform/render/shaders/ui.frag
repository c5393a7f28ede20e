// UI quads. Compiled four times: flat colour (rects, and all of a rounded
// rect but its corners; the default), rects with horizontal, vertical and
// radial fills by signed distance (UI_FILL), glyphs (UI_GLYPH), and shapes
// from the UI atlas (rounded corners, icons; UI_ATLAS). Software rasterisers
// run both sides of every branch on every pixel, so each program holds only
// what its quads need, and most UI pixels take the flat one, which neither
// samples nor computes a distance. Output is premultiplied alpha.
in vec2 v_local;
in vec4 v_color;
in vec4 v_shape;
in vec2 v_fill;

uniform sampler2D u_atlas;

out vec4 o_color;

#ifdef UI_FILL
const float TWO_PI = 6.28318530718;
#endif

void main()
{
#if defined(UI_GLYPH)
    float a = texture(u_atlas, v_local).r * v_color.a;
    o_color = vec4(v_color.rgb * a, a);
#elif defined(UI_FILL)
    vec2 h = v_shape.xy;
    vec2 p = v_local;
    float r = min(v_shape.z, min(h.x, h.y));
    vec2 q = abs(p) - h + r;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float a = clamp(0.5 - d, 0.0, 1.0);
    float amount = v_fill.y;
    if (v_fill.x > 0.5 && v_fill.x < 1.5) {
        a *= clamp(-h.x + 2.0 * h.x * amount - p.x + 0.5, 0.0, 1.0);
    } else if (v_fill.x > 1.5 && v_fill.x < 2.5) {
        a *= clamp(p.y - (h.y - 2.0 * h.y * amount) + 0.5, 0.0, 1.0);
    } else if (v_fill.x > 2.5 && amount < 1.0) {
        // Clockwise from 12 o'clock; screen y points down.
        float angle = atan(p.x, -p.y);
        if (angle < 0.0)
            angle += TWO_PI;
        a *= clamp((amount * TWO_PI - angle) * length(p) + 0.5, 0.0, 1.0);
    }
    a *= v_color.a;
    o_color = vec4(v_color.rgb * a, a);
#elif defined(UI_ATLAS)
    // The atlas is premultiplied: its grey is detail, its alpha coverage.
    vec4 t = texture(u_atlas, v_local);
    o_color = vec4(v_color.rgb * t.rgb, t.a) * v_color.a;
#else
    o_color = vec4(v_color.rgb * v_color.a, v_color.a);
#endif
}
