// Sun (Lambert, with a PCF shadow), hemispheric ambient, linear fog and the
// procedural patterns of Material. The renderer compiles one program per
// PATTERN and SHADOWS value: software GL runs both sides of every branch,
// so per-pixel choices are made here, before compiling.
#ifndef PATTERN
#define PATTERN 0 // 0 none, 1 road markings, 2 checker, 3 stripes, 4 noise
#endif
#ifndef SHADOWS
#define SHADOWS 2 // 0 none, 1 one bilinear comparison, 2 four of them
#endif
in vec3 v_world;
in vec3 v_normal;
in vec3 v_obj;
in vec3 v_obj_normal;
in vec4 v_light_pos;
in vec2 v_uv;
flat in vec4 v_color;
flat in vec4 v_pattern_color;
flat in vec4 v_params; // object scale xyz, pattern scale
flat in float v_emissive;
in vec4 v_vertex_color;
in float v_paint;

uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
uniform vec3 u_ambient;
uniform vec3 u_fog_color;
uniform vec2 u_fog; // start, end in metres; end <= start: no fog
uniform vec3 u_camera_pos;
uniform float u_shadow_texel;
uniform highp sampler2DShadow u_shadow_map;

out vec4 o_color;

float hash(vec2 p)
{
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float value_noise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash(i);
    float b = hash(i + vec2(1.0, 0.0));
    float c = hash(i + vec2(0.0, 1.0));
    float d = hash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// 1 inside a band of half-width w around 0 of distance d, antialiased.
float band(float d, float w)
{
    float fw = max(fwidth(d), 1e-4);
    return 1.0 - smoothstep(w - fw, w + fw, d);
}

// Two coordinates across the face, picked by the object-space normal.
vec2 face_coord()
{
    vec3 n = abs(v_obj_normal);
    if (n.y >= n.x && n.y >= n.z)
        return v_obj.xz;
    if (n.x >= n.z)
        return v_obj.zy;
    return v_obj.xy;
}

vec3 surface_color()
{
    vec3 base = v_vertex_color.rgb * mix(vec3(1.0), v_color.rgb, v_paint);
    float scale = max(v_params.w, 1e-3);
#if PATTERN == 1
    // Road along Z: dashes 3 m of every 6 m (times scale) on the centre,
    // solid edge lines 0.3 m inside each side.
    float half_width = 0.5 * v_params.x;
    float period = 6.0 * scale;
    float along = fract(v_obj.z / period);
    float dash = band(abs(along - 0.25) * period, 0.25 * period);
    float centre = band(abs(v_obj.x), 0.08) * dash;
    float edge = band(abs(abs(v_obj.x) - (half_width - 0.375)), 0.075);
    base *= 0.9 + 0.1 * value_noise(v_obj.xz * 4.0);
    return mix(base, v_pattern_color.rgb, max(centre, edge));
#elif PATTERN == 2
    vec2 c = floor(face_coord() / scale);
    return mix(base, v_pattern_color.rgb, mod(c.x + c.y, 2.0));
#elif PATTERN == 3
    return mix(base, v_pattern_color.rgb, step(0.5, fract(face_coord().x / (2.0 * scale))));
#elif PATTERN == 4
    vec2 p = face_coord() / scale;
    float n = 0.65 * value_noise(p) + 0.35 * value_noise(p * 3.1);
    vec3 tinted = mix(base, base * vec3(1.15, 1.1, 0.7), n);
    return tinted * (0.8 + 0.35 * n);
#else
    return base;
#endif
}

float sun_visibility()
{
#if SHADOWS == 0
    return 1.0;
#else
    vec3 p = v_light_pos.xyz / v_light_pos.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0)
        return 1.0;
    float ref = p.z - 0.0005;
#if SHADOWS == 1
    return texture(u_shadow_map, vec3(p.xy, ref));
#else
    // Four bilinear comparisons half a texel off centre: a 3 x 3 texel tent
    // filter for the price of four lookups.
    float h = 0.5 * u_shadow_texel;
    float sum = texture(u_shadow_map, vec3(p.xy + vec2(-h, -h), ref));
    sum += texture(u_shadow_map, vec3(p.xy + vec2(h, -h), ref));
    sum += texture(u_shadow_map, vec3(p.xy + vec2(-h, h), ref));
    sum += texture(u_shadow_map, vec3(p.xy + vec2(h, h), ref));
    return 0.25 * sum;
#endif
#endif
}

void main()
{
    vec3 base = surface_color();
    vec3 lit;
    if (v_emissive > 0.5) {
        lit = base;
    } else {
        vec3 n = normalize(v_normal);
        if (!gl_FrontFacing)
            n = -n;
        float direct = max(dot(n, u_to_sun), 0.0);
        if (direct > 0.0)
            direct *= sun_visibility();
        vec3 ambient = u_ambient * (0.75 + 0.25 * n.y);
        lit = base * (ambient + u_sun_color * direct);
        lit = mix(lit, base, v_vertex_color.a); // lamps and lit windows glow
    }
    if (u_fog.y > u_fog.x) {
        float d = length(v_world - u_camera_pos);
        float f = clamp((u_fog.y - d) / (u_fog.y - u_fog.x), 0.0, 1.0);
        lit = mix(u_fog_color, lit, f);
    }
    o_color = vec4(lit * v_color.a, v_color.a);
}
