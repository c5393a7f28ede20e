// Edge smoothing after the 3D is drawn, at the 3D's own resolution: the
// luma of four diagonal neighbours gives the edge's direction, and two pairs
// of samples along it blend across the step. Where the wider pair strays
// outside the neighbourhood's luma range (a thin feature) the narrower one
// is kept. Selections are mixes: software GL runs both sides of a branch.
in vec2 v_uv;

uniform sampler2D u_scene;
uniform vec2 u_texel; // 1 / the texture's size

out vec4 o_color;

const vec3 k_luma = vec3(0.299, 0.587, 0.114);

void main()
{
    vec3 m = texture(u_scene, v_uv).rgb;
    float nw = dot(texture(u_scene, v_uv + vec2(-1.0, -1.0) * u_texel).rgb, k_luma);
    float ne = dot(texture(u_scene, v_uv + vec2(1.0, -1.0) * u_texel).rgb, k_luma);
    float sw = dot(texture(u_scene, v_uv + vec2(-1.0, 1.0) * u_texel).rgb, k_luma);
    float se = dot(texture(u_scene, v_uv + vec2(1.0, 1.0) * u_texel).rgb, k_luma);
    float lm = dot(m, k_luma);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));

    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * (0.25 / 8.0), 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * u_texel;

    vec3 a = 0.5 * (texture(u_scene, v_uv + dir * (1.0 / 3.0 - 0.5)).rgb
        + texture(u_scene, v_uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = 0.5 * a + 0.25 * (texture(u_scene, v_uv - dir * 0.5).rgb + texture(u_scene, v_uv + dir * 0.5).rgb);
    float lb = dot(b, k_luma);
    float outside = max(step(lb, lo - 1e-6), step(hi + 1e-6, lb));
    o_color = vec4(mix(b, a, outside), 1.0);
}
