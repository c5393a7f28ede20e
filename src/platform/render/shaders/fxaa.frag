// Edge smoothing after the 3D is drawn, at the 3D's own resolution and into
// a target of that size: the luma of the four diagonal neighbours gives the
// direction along an edge, and two filtered samples a sixth of the way each
// side along it blend across the step. The neighbours are read unfiltered
// (software GL pays per filtered sample), and there are no branches.
uniform sampler2D u_scene;
uniform vec2 u_texel; // 1 / the texture's size

out vec4 o_color;

const vec3 k_luma = vec3(0.299, 0.587, 0.114);

float luma_at(ivec2 p)
{
    return dot(texelFetch(u_scene, p, 0).rgb, k_luma);
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 top = textureSize(u_scene, 0) - 1;
    float nw = luma_at(clamp(p + ivec2(-1, 1), ivec2(0), top));
    float ne = luma_at(clamp(p + ivec2(1, 1), ivec2(0), top));
    float sw = luma_at(clamp(p + ivec2(-1, -1), ivec2(0), top));
    float se = luma_at(clamp(p + ivec2(1, -1), ivec2(0), top));

    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * (0.25 / 8.0), 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * u_texel;

    vec2 uv = gl_FragCoord.xy * u_texel;
    vec3 a = 0.5 * (texture(u_scene, uv - dir * (1.0 / 6.0)).rgb + texture(u_scene, uv + dir * (1.0 / 6.0)).rgb);
    o_color = vec4(a, 1.0);
}
