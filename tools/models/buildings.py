# The building kit: two houses, a shop with an awning, an apartment block and
# the academy. Origin at the ground centre of the footprint, the front (door)
# facing -Y; node "Body" and one COL_ box over the walls. `snow` puts a layer
# of snow on the roofs (the snow scene's variants, see snow.py).

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lib  # noqa: E402
from lib import Model, bm_cylinder, bm_profile  # noqa: E402


def window_row(m, facing, centre, along, count, step, floors, floor_step, size, mat="window", frame=True):
    """A grid of windows on one facade: frame and glass plates repeated with
    array modifiers along the facade and up the floors."""
    x, y, z = centre
    axis = {"-Y": (1, 0, 0), "+Y": (1, 0, 0), "-X": (0, 1, 0), "+X": (0, 1, 0)}[facing]
    out = {"-Y": (0, -1, 0), "+Y": (0, 1, 0), "-X": (-1, 0, 0), "+X": (1, 0, 0)}[facing]
    start = along - step * (count - 1) / 2
    pos = [x + axis[0] * start, y + axis[1] * start, z]
    arr = [(count, (axis[0] * step, axis[1] * step, 0))]
    if floors > 1:
        arr.append((floors, (0, 0, floor_step)))
    if frame:
        p = [pos[0] + out[0] * 0.02, pos[1] + out[1] * 0.02, pos[2]]
        m.plate("Body", (size[0] + 0.16, size[1] + 0.16), p, "frame", facing=facing, array=arr)
    p = [pos[0] + out[0] * 0.035, pos[1] + out[1] * 0.035, pos[2]]
    m.plate("Body", size, p, mat, facing=facing, array=arr)


def std_mats(m, wall, roof):
    m.mat("wall", wall, rough=0.85)
    m.mat("roof", roof, rough=0.75)
    m.mat("frame", "frame_white", rough=0.6)
    m.mat("window", "glass", rough=0.1, metal=0.2)
    m.mat("door", "door_wood", rough=0.7)


def gable(m, w, d, wall_h, rise, over=0.35, snow=False):
    """A gable roof, ridge along X, with the gable walls beneath it."""
    m.add("Body", bm_profile([(-d / 2, wall_h), (d / 2, wall_h), (0, wall_h + rise)], w), "wall")
    t = 0.14
    prof = [(-d / 2 - over, wall_h - 0.1), (0, wall_h + rise), (d / 2 + over, wall_h - 0.1), (d / 2 + over, wall_h - 0.1 + t), (0, wall_h + rise + t * 1.3), (-d / 2 - over, wall_h - 0.1 + t)]
    m.add("Body", bm_profile(prof, w + 2 * over * 0.6), "roof")
    if snow:
        s = 0.12
        k = t * 1.3
        prof = [(-d / 2 - over + 0.08, wall_h - 0.1 + t - 0.02), (0, wall_h + rise + k - 0.02), (d / 2 + over - 0.08, wall_h - 0.1 + t - 0.02), (d / 2 + over - 0.1, wall_h - 0.1 + t + s * 0.6), (0, wall_h + rise + k + s), (-d / 2 - over + 0.1, wall_h - 0.1 + t + s * 0.6)]
        m.add("Body", bm_profile(prof, w + 2 * over * 0.6 - 0.1), "snow", bevel=0.04)


def hip_roof(w, d, rise, ridge):
    """A hip roof over a w x d rectangle: a four-sided frustum whose top
    collapses to a ridge of length `ridge` along X."""
    bm = bm_cylinder(1.0, 1.0, segments=4, radius_top=1.0)
    bm.verts.ensure_lookup_table()
    for v in bm.verts:
        top = v.co.z > 0
        sx = 1 if v.co.x + v.co.y > 0 else -1  # the four corners after a 45 degree turn
        sy = 1 if v.co.y - v.co.x > 0 else -1
        if top:
            v.co.x, v.co.y, v.co.z = sx * ridge / 2, sy * 0.01, rise
        else:
            v.co.x, v.co.y, v.co.z = sx * w / 2, sy * d / 2, 0.0
    return bm


def house_a(out, snow=False, name="house_a"):
    """Two storeys, cream walls, tiled gable roof, chimney."""
    m = Model(name, "building", ao_distance=1.5)
    std_mats(m, "wall_cream", "roof_tile")
    if snow:
        m.mat("snow", rough=0.9)
    w, d, h = 7.0, 6.0, 5.4
    m.box("Body", (w, d, h), (0, 0, h / 2), "wall")
    m.box("Body", (w + 0.1, d + 0.1, 0.4), (0, 0, 0.2), "roof")  # plinth in the roof colour
    gable(m, w, d, h, 2.4, snow=snow)
    m.box("Body", (0.7, 0.7, 1.6), (2.1, 0.9, h + 2.0), "roof")  # chimney
    if snow:
        m.box("Body", (0.74, 0.74, 0.12), (2.1, 0.9, h + 2.85), "snow")
    # front: door with a canopy, two windows down, three up; back and sides
    m.box("Body", (1.1, 0.08, 2.1), (0, -d / 2 - 0.02, 1.05 + 0.3), "door")
    m.box("Body", (1.6, 0.8, 0.08), (0, -d / 2 - 0.4, 2.7), "roof")
    window_row(m, "-Y", (0, -d / 2, 1.8), 0, 2, 4.0, 1, 0, (1.3, 1.2))
    window_row(m, "-Y", (0, -d / 2, 4.2), 0, 3, 2.2, 1, 0, (1.1, 1.1))
    window_row(m, "+Y", (0, d / 2, 1.8), 0, 3, 2.2, 2, 2.4, (1.1, 1.1))
    window_row(m, "+X", (w / 2, 0, 1.8), 0, 2, 2.6, 2, 2.4, (1.0, 1.1))
    window_row(m, "-X", (-w / 2, 0, 1.8), 0, 2, 2.6, 2, 2.4, (1.0, 1.1))
    m.collider("walls", (w, d, h + 2.4), (0, 0, (h + 2.4) / 2))
    m.collider("canopy", (1.6, 0.8, 0.08), (0, -d / 2 - 0.4, 2.7))
    m.export(out)


def house_b(out):
    """A bungalow: blue walls, slate hip roof, a porch on posts."""
    m = Model("house_b", "building", ao_distance=1.5)
    std_mats(m, "wall_blue", "roof_slate")
    w, d, h = 9.0, 7.0, 3.2
    m.box("Body", (w, d, h), (0, 0, h / 2), "wall")
    m.box("Body", (w + 0.1, d + 0.1, 0.35), (0, 0, 0.175), "frame")
    rise = 2.0
    m.add("Body", hip_roof(w + 0.8, d + 0.8, rise, ridge=w - d + 0.8), "roof", loc=(0, 0, h - 0.05))
    # porch: roof on two posts before the door
    m.box("Body", (3.6, 2.0, 0.14), (-1.8, -d / 2 - 1.0, h - 0.3), "roof")
    m.box("Body", (0.16, 0.16, h - 0.35), (-3.4, -d / 2 - 1.8, (h - 0.35) / 2), "frame")
    m.box("Body", (0.16, 0.16, h - 0.35), (-0.2, -d / 2 - 1.8, (h - 0.35) / 2), "frame")
    m.box("Body", (1.0, 0.08, 2.1), (-1.8, -d / 2 - 0.02, 1.05 + 0.25), "door")
    # garage door and windows
    m.mat("garage", "frame_white", rough=0.5)
    m.box("Body", (2.6, 0.06, 2.2), (2.6, -d / 2 - 0.02, 1.1 + 0.2), "garage")
    window_row(m, "-Y", (-1.8, -d / 2, 1.7), 0, 2, 1.8, 1, 0, (0.7, 1.1))
    window_row(m, "+Y", (0, d / 2, 1.7), 0, 3, 2.6, 1, 0, (1.3, 1.1))
    window_row(m, "+X", (w / 2, 0, 1.7), 0, 2, 2.8, 1, 0, (1.1, 1.1))
    window_row(m, "-X", (-w / 2, 0, 1.7), 0, 2, 2.8, 1, 0, (1.1, 1.1))
    m.collider("walls", (w, d, h + rise), (0, 0, (h + rise) / 2))
    m.collider("porch", (3.6, 2.0, h - 0.2), (-1.8, -d / 2 - 1.0, (h - 0.2) / 2))
    m.export(out)


def shop(out):
    """A corner shop: big window, striped awning, a sign board, flat roof."""
    m = Model("shop", "building", ao_distance=1.5)
    std_mats(m, "wall_sand", "roof_flat")
    m.mat("awning", "awning_red", rough=0.8)
    m.mat("awning_b", "awning_white", rough=0.8)
    m.mat("sign", "sign_blue", rough=0.5)
    w, d, h = 8.0, 6.0, 4.2
    m.box("Body", (w, d, h), (0, 0, h / 2), "wall")
    m.box("Body", (w + 0.3, d + 0.3, 0.35), (0, 0, h + 0.1), "roof")
    # shop front: window, door, a lit sign
    m.box("Body", (5.0, 0.06, 2.0), (-1.0, -d / 2 - 0.02, 1.55), "frame")
    m.plate("Body", (4.8, 1.8), (-1.0, -d / 2 - 0.06, 1.55), "window")
    m.box("Body", (1.1, 0.08, 2.2), (2.7, -d / 2 - 0.02, 1.1), "door")
    m.plate("Body", (0.7, 1.2), (2.7, -d / 2 - 0.07, 1.35), "window")
    m.box("Body", (6.4, 0.16, 0.7), (0, -d / 2 - 0.08, 3.65), "sign")
    m.mat("sign_text", "white", rough=0.5, emit=0.6)
    m.plate("Body", (4.4, 0.3), (0, -d / 2 - 0.17, 3.65), "sign_text")
    # awning: white under, red stripes over, sloping out over the pavement
    m.box("Body", (w - 0.6, 1.6, 0.06), (0, -d / 2 - 0.78, 2.95), "awning_b", rot=(-18, 0, 0))
    m.box("Body", (0.6, 1.62, 0.07), (-(w - 0.6) / 2 + 0.3, -d / 2 - 0.78, 2.96), "awning", rot=(-18, 0, 0), array=[(6, (1.2, 0, 0))])
    m.box("Body", (w - 0.6, 0.04, 0.3), (0, -d / 2 - 1.54, 2.57), "awning")
    window_row(m, "+X", (w / 2, 0, 2.0), 0, 2, 2.6, 1, 0, (1.2, 1.2))
    window_row(m, "-X", (-w / 2, 0, 2.0), 0, 2, 2.6, 1, 0, (1.2, 1.2))
    m.box("Body", (1.4, 1.0, 0.6), (2.0, 1.2, h + 0.55), "roof")  # roof unit
    m.collider("walls", (w, d, h + 0.3), (0, 0, (h + 0.3) / 2))
    m.collider("awning", (w - 0.6, 1.6, 0.8), (0, -d / 2 - 0.8, 2.8))
    m.export(out)


def apartment(out, snow=False, name="apartment"):
    """Four storeys of flats, a grid of windows, a flat roof with a stair house."""
    m = Model(name, "building", ao_distance=2.0)
    std_mats(m, "wall_brick", "roof_flat")
    m.mat("lit", "glass_lit", rough=0.3, emit=0.7)
    if snow:
        m.mat("snow", rough=0.9)
    w, d, h = 11.0, 8.0, 12.4
    m.box("Body", (w, d, h), (0, 0, h / 2), "wall")
    m.box("Body", (w + 0.3, d + 0.3, 0.5), (0, 0, h + 0.1), "frame")  # cornice
    m.box("Body", (w + 0.1, d + 0.1, 0.6), (0, 0, 0.3), "roof")
    m.box("Body", (w + 0.12, d + 0.12, 0.14), (0, 0, 3.25), "frame", array=[(3, (0, 0, 3.0))])
    m.box("Body", (3.0, 2.6, 2.4), (2.5, 1.0, h + 1.35), "wall")  # stair house
    # windows: dark glass everywhere, a few lit ones in front
    window_row(m, "-Y", (0, -d / 2, 4.6), 0, 4, 2.5, 3, 3.0, (1.3, 1.5), frame=False)
    window_row(m, "+Y", (0, d / 2, 1.7), 0, 4, 2.5, 4, 3.0, (1.3, 1.5), frame=False)
    window_row(m, "+X", (w / 2, 0, 1.7), 0, 3, 2.4, 4, 3.0, (1.2, 1.5), frame=False)
    window_row(m, "-X", (-w / 2, 0, 1.7), 0, 3, 2.4, 4, 3.0, (1.2, 1.5), frame=False)
    for x in (-3.75, 3.75):
        m.plate("Body", (1.3, 1.5), (x, -d / 2 - 0.035, 1.7), "window")
    for x, z in ((-1.25, 4.6), (3.75, 7.6), (-3.75, 10.6)):
        m.plate("Body", (1.3, 1.5), (x, -d / 2 - 0.045, z), "lit")
    # entrance: glazed door under a canopy
    m.box("Body", (2.0, 0.1, 2.5), (0, -d / 2 - 0.03, 1.55), "frame")
    m.plate("Body", (1.7, 2.2), (0, -d / 2 - 0.09, 1.5), "window")
    m.box("Body", (3.0, 1.4, 0.14), (0, -d / 2 - 0.7, 3.0), "frame")
    if snow:
        m.box("Body", (w - 0.1, d - 0.1, 0.16), (0, 0, h + 0.42), "snow")
        m.box("Body", (3.1, 2.7, 0.18), (2.5, 1.0, h + 2.64), "snow")
        m.box("Body", (3.0, 1.4, 0.1), (0, -d / 2 - 0.7, 3.12), "snow")
    m.collider("walls", (w, d, h + 0.4), (0, 0, (h + 0.4) / 2))
    m.export(out)


def academy(out):
    """The driving academy: a white two-storey hall with green bands, a glass
    entrance bay, a round tower and a rooftop learner-plate sign."""
    m = Model("academy", "building", ao_distance=2.0)
    std_mats(m, "academy_white", "roof_flat")
    m.mat("green", "academy_green", rough=0.5)
    m.mat("plate", "white", rough=0.5, emit=0.3)
    m.mat("l_red", "taillight", rough=0.5)
    w, d, h = 16.0, 10.0, 7.2
    m.box("Body", (w, d, h), (0, 0, h / 2), "wall")
    m.box("Body", (w + 0.3, d + 0.3, 0.45), (0, 0, h + 0.05), "green")  # roof edge
    m.box("Body", (w + 0.06, d + 0.06, 0.35), (0, 0, 3.5), "green")  # band between floors
    # glass entrance bay, proud of the front, with a canopy
    m.box("Body", (4.4, 1.2, h + 0.6), (0, -d / 2 - 0.4, (h + 0.6) / 2), "green")
    m.plate("Body", (3.8, h - 0.6), (0, -d / 2 - 1.02, (h - 0.6) / 2 + 0.2), "window")
    m.box("Body", (6.0, 2.4, 0.18), (0, -d / 2 - 1.8, 3.0), "wall")
    m.box("Body", (0.18, 0.18, 2.9), (2.8, -d / 2 - 2.8, 1.45), "green", mirror_x=True)
    # windows both floors, wide panes
    window_row(m, "-Y", (-5.3, -d / 2, 1.8), 0, 2, 3.2, 2, 3.5, (2.4, 1.6), frame=False)
    window_row(m, "-Y", (5.3, -d / 2, 1.8), 0, 2, 3.2, 2, 3.5, (2.4, 1.6), frame=False)
    window_row(m, "+Y", (0, d / 2, 1.8), 0, 4, 3.6, 2, 3.5, (2.6, 1.6), frame=False)
    window_row(m, "-X", (-w / 2, 0, 1.8), 0, 2, 4.0, 2, 3.5, (2.6, 1.6), frame=False)
    # round tower at the right front corner
    m.cyl("Body", 2.0, h + 3.0, (w / 2 - 0.8, -d / 2 + 1.0, (h + 3.0) / 2), "wall", segments=8)
    m.cyl("Body", 2.15, 0.5, (w / 2 - 0.8, -d / 2 + 1.0, h + 3.1), "green", segments=8)
    m.cyl("Body", 2.05, 1.2, (w / 2 - 0.8, -d / 2 + 1.0, h + 1.5), "window", segments=8)
    # rooftop sign: a white learner plate with a red L, on two legs
    sx, sy, sz = -3.0, 0.0, h + 2.6
    m.box("Body", (0.2, 0.2, 1.6), (sx - 1.2, sy, h + 1.0), "green", array=[(2, (2.4, 0, 0))])
    m.box("Body", (3.6, 0.2, 3.0), (sx, sy, sz + 0.6), "green")
    m.box("Body", (3.0, 0.1, 2.5), (sx, sy - 0.1, sz + 0.6), "plate")
    m.box("Body", (0.45, 0.06, 1.7), (sx - 0.45, sy - 0.17, sz + 0.75), "l_red")
    m.box("Body", (1.3, 0.06, 0.45), (sx + 0.0, sy - 0.17, sz + 0.12), "l_red")
    m.collider("hall", (w, d, h + 0.3), (0, 0, (h + 0.3) / 2))
    m.collider("entrance", (4.4, 1.2, h + 0.6), (0, -d / 2 - 0.4, (h + 0.6) / 2))
    m.collider("tower", (4.0, 4.0, h + 3.3), (w / 2 - 0.8, -d / 2 + 1.0, (h + 3.3) / 2))
    m.collider("canopy_posts", (5.8, 0.3, 2.9), (0, -d / 2 - 2.8, 1.45))
    m.export(out)


if __name__ == "__main__":
    lib.run([house_a, house_b, shop, apartment, academy])
