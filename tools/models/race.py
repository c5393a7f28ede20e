# The race-track kit: kerb, armco barrier, start arch, finish line, ramp.
# Pieces run along Y like the roads; the track is 10 m wide at the arch.

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lib  # noqa: E402
from lib import Model, bm_disc, bm_plane, bm_profile  # noqa: E402


def track_kerb(out):
    """5 m of kerb, 0.9 m wide, in red and white blocks, sloping down to the
    track side (-X) so cars ride over it."""
    m = Model("track_kerb", "prop", ao_distance=0.3)
    m.mat("red", "kerb_red", rough=0.6)
    m.mat("white", "kerb_white", rough=0.6)
    prof = [(-0.45, 0.0), (0.45, 0.0), (0.45, 0.1), (-0.45, 0.02)]
    # profile is (x, z) here: extrude along Y, one block per colour, repeated
    blocks = 5
    L = 5.0 / (blocks * 2)
    for i, mat in enumerate(("red", "white")):
        bm = bm_profile([(x, z) for x, z in prof], L, axis="Y")
        m.add("Body", bm, mat, (0, -2.5 + L / 2 + i * L, 0), array=[(blocks, (0, 2 * L, 0))])
    m.collider("kerb", (0.9, 5.0, 0.1), (0, 0, 0.05))
    m.export(out)


def track_barrier(out):
    """4 m of armco: a steel W rail on three posts, facing the track (-X)."""
    m = Model("track_barrier", "prop", ao_distance=0.5)
    m.mat("armco", rough=0.35, metal=0.7)
    m.mat("post", "metal_dark", rough=0.5, metal=0.5)
    m.mat("reflector", "lamp_red", rough=0.3, emit=0.5)
    w_rail = [(-0.02, 0.0), (-0.1, 0.08), (-0.02, 0.16), (-0.1, 0.24), (-0.02, 0.32), (0.02, 0.32), (-0.06, 0.24), (0.02, 0.16), (-0.06, 0.08), (0.02, 0.0)]
    m.add("Body", bm_profile(w_rail, 4.0, axis="Y"), "armco", (0, 0, 0.5))
    m.box("Body", (0.1, 0.1, 0.75), (0.08, -1.5, 0.375), "post", array=[(3, (0, 1.5, 0))])
    m.plate("Body", (0.08, 0.08), (-0.11, 0, 0.66), "reflector", facing="-X")
    m.collider("rail", (0.25, 4.0, 0.85), (0, 0, 0.425))
    m.export(out)


def start_arch(out):
    """An arch over a 10 m track: two pillars and a banner with a checkered
    band and a row of start lights."""
    m = Model("start_arch", "building", ao_distance=1.0)
    m.mat("arch", "arch_blue", rough=0.5)
    m.mat("white", rough=0.6)
    m.mat("black", "checker_black", rough=0.6)
    m.mat("light", "lamp_red", rough=0.3, emit=1.0)
    span, h = 11.0, 5.5
    m.box("Body", (0.8, 0.8, h), (span / 2 + 0.4, 0, h / 2), "arch", mirror_x=True)
    m.box("Body", (1.1, 1.1, 0.3), (span / 2 + 0.4, 0, 0.15), "white", mirror_x=True)
    m.box("Body", (span + 1.6, 0.6, 1.4), (0, 0, h + 0.7), "arch", bevel=0.06)
    # checkered band on both faces: white strip, black squares over it
    m.plate("Body", (span, 0.6), (0, -0.31, h + 0.7), "white")
    m.plate("Body", (span, 0.6), (0, 0.31, h + 0.7), "white", facing="+Y")
    sq = 0.35
    n = int(span / (2 * sq))
    for facing, y in (("-Y", -0.315), ("+Y", 0.315)):
        m.plate("Body", (sq, sq), (-span / 2 + sq / 2, y, h + 0.85), "black", facing=facing, array=[(n, (2 * sq, 0, 0))])
        m.plate("Body", (sq, sq), (-span / 2 + 1.5 * sq, y, h + 0.55), "black", facing=facing, array=[(n, (2 * sq, 0, 0))])
    m.add("Body", bm_disc(0.16, 8), "light", (-1.2, -0.33, h + 0.1), rot=(0, 0, -90), array=[(5, (0.6, 0, 0))])
    m.box("Body", (3.4, 0.3, 0.5), (0, 0, h + 0.1), "black")
    m.collider("pillar_l", (0.8, 0.8, h), (span / 2 + 0.4, 0, h / 2))
    m.collider("pillar_r", (0.8, 0.8, h), (-span / 2 - 0.4, 0, h / 2))
    m.export(out)


def finish_line(out):
    """A checkered strip across a 10 m track, 1.2 m deep, lifted 2 cm; flat."""
    m = Model("finish_line", "prop", ao=False, flat=True)
    m.mat("white", rough=0.7)
    m.mat("black", "checker_black", rough=0.7)
    span, sq, z = 10.0, 0.4, 0.02
    m.add("Body", bm_plane(span, 3 * sq), "white", (0, 0, z))
    n = int(span / (2 * sq))
    for row in range(3):
        x0 = -span / 2 + sq / 2 + (sq if row % 2 else 0)
        m.add("Body", bm_plane(sq, sq), "black", (x0, -sq + row * sq, z + 0.003), array=[(n, (2 * sq, 0, 0))])
    m.export(out)


def ramp(out):
    """A jump ramp 4 m wide, rising over 5 m to 1 m at its far end (+Y),
    yellow with black chevrons; a convex hull collider."""
    m = Model("ramp", "prop", ao_distance=0.8)
    m.mat("ramp", "ramp_yellow", rough=0.6)
    m.mat("black", "checker_black", rough=0.6)
    L, W, H = 5.0, 4.0, 1.0
    wedge = [(-L / 2, 0.0), (L / 2, 0.0), (L / 2, H)]
    m.add("Body", bm_profile(wedge, W), "ramp", bevel=0.03, bevel_segments=1)
    # chevron stripes on the slope
    import math

    ang = math.degrees(math.atan2(H, L))
    for i in range(3):
        y = -L / 2 + 1.0 + i * 1.4
        z = (y + L / 2) / L * H + 0.012
        m.add("Body", bm_plane(W * 0.9, 0.35), "black", (0, y, z), rot=(ang, 0, 0))
    hull = bm_profile(wedge, W)
    m.hull("ramp", hull)
    m.export(out)


if __name__ == "__main__":
    lib.run([track_kerb, track_barrier, start_arch, finish_line, ramp])
