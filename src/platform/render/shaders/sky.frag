// What lies behind the scene, by view direction: a gradient from the
// horizon to the zenith with a sun disc, a ring of hazy hills on the horizon,
// and below it flat land at height 0 reaching the horizon, fogged like the
// meshes, so the scene's own ground never ends at an edge. Only the pixels
// no mesh covers run this, and every choice is arithmetic rather than a
// branch (software GL runs both sides of one).
in vec4 v_ray;

uniform vec3 u_sky_top;
uniform vec3 u_sky_horizon;
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
uniform vec3 u_fog_color;
uniform vec2 u_fog; // clear amount = distance * x + y, clamped (no fog: 0, 1)
uniform vec4 u_ground; // the land's lit colour; a 0: no land
uniform vec3 u_eye;
uniform float u_hills; // sine of the hills' height above the horizon; 0: none

out vec4 o_color;

float ridge(float a, vec4 k)
{
    return 0.55 + 0.25 * sin(a * k.x + k.y) + 0.2 * sin(a * k.z + k.w);
}

void main()
{
    vec3 dir = normalize(v_ray.xyz / v_ray.w);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 c = mix(u_sky_horizon, u_sky_top, sqrt(up));
    // Low down the sky turns into the fog, where the fogged land meets it.
    float fogged = step(u_fog.x, -1e-9);
    c = mix(c, u_fog_color, fogged * (1.0 - smoothstep(0.0, 0.12, dir.y)));
    float s = max(dot(dir, u_to_sun), 0.0);
    float glow = s * s;
    glow *= glow;
    glow *= glow;
    glow *= glow; // s^16: a soft halo around the disc
    c += u_sun_color * (smoothstep(0.9990, 0.9996, s) + 0.2 * glow * glow) * step(0.0, dir.y);

    // Two ranges of hills: the far one paler, both through the haze.
    float a = atan(dir.z, dir.x);
    float far_top = u_hills * ridge(a, vec4(3.0, 1.3, 7.0, 0.4));
    float near_top = 0.6 * u_hills * ridge(a, vec4(5.0, 2.1, 11.0, 4.0));
    float edge = max(fwidth(dir.y), 1e-5);
    float far_hill = (1.0 - smoothstep(far_top - edge, far_top + edge, dir.y)) * step(1e-6, u_hills);
    float near_hill = (1.0 - smoothstep(near_top - edge, near_top + edge, dir.y)) * step(1e-6, u_hills);
    vec3 haze = mix(u_sky_horizon, u_fog_color, fogged);
    c = mix(c, mix(haze, u_ground.rgb, 0.18), far_hill);
    c = mix(c, mix(haze, u_ground.rgb, 0.34), near_hill);

    // The land: the ray meets height 0 at distance t; fogged as a mesh would be.
    float below = step(dir.y, 0.0);
    float has_land = u_ground.a * step(0.0, u_eye.y);
    float t = u_eye.y / max(-dir.y, 1e-4);
    float clear = clamp(t * u_fog.x + u_fog.y, 0.0, 1.0);
    vec3 land = mix(u_fog_color, u_ground.rgb, clear);
    // Without fog the land fades into the horizon colour far away instead.
    land = mix(land, u_sky_horizon, (1.0 - fogged) * (1.0 - smoothstep(0.0, 0.08, -dir.y)));
    vec3 old_below = u_sky_horizon * (1.0 - 0.25 * clamp(-dir.y * 4.0, 0.0, 1.0));
    c = mix(c, mix(old_below, land, has_land), below);
    o_color = vec4(c, 1.0);
}
