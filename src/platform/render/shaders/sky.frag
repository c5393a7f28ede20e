// Gradient from the horizon to the zenith by view direction, with a sun disc.
in vec4 v_ray;

uniform vec3 u_sky_top;
uniform vec3 u_sky_horizon;
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;

out vec4 o_color;

void main()
{
    vec3 dir = normalize(v_ray.xyz / v_ray.w);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 c = mix(u_sky_horizon, u_sky_top, sqrt(up));
    if (dir.y < 0.0)
        c = u_sky_horizon * (1.0 - 0.25 * clamp(-dir.y * 4.0, 0.0, 1.0));
    float s = max(dot(dir, u_to_sun), 0.0);
    float glow = s * s;
    glow *= glow;
    glow *= glow;
    glow *= glow; // s^16: a soft halo around the disc
    c += u_sun_color * (smoothstep(0.9990, 0.9996, s) + 0.2 * glow * glow);
    o_color = vec4(c, 1.0);
}
