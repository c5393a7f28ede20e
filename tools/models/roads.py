# Roads and street furniture. Road pieces run along Y (the model's forward
# axis), two lanes of 3.5 m; their top sits 1 cm above the ground plane and
# markings 1 cm above that. Flat pieces carry no collider (the scene's ground
# carries vehicles); everything standing has COL_ boxes.

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lib  # noqa: E402
from lib import Model, bm_disc, bm_plane, bm_profile  # noqa: E402

ROAD_W = 7.0
TOP = 0.01  # asphalt top
MARK = 0.02  # paint top


def road_mats(m):
    m.mat("asphalt", rough=0.95)
    m.mat("marking", rough=0.8)


def road_straight(out):
    """10 m of two-lane road: dashed centre line, solid edge lines."""
    m = Model("road_straight", "prop", ao=False, flat=True)
    road_mats(m)
    m.add("Body", bm_plane(ROAD_W, 10.0), "asphalt", (0, 0, TOP))
    # centre dashes 3 m on, 2 m off (two per segment, so segments join up)
    m.add("Body", bm_plane(0.15, 3.0), "marking", (0, -3.5, MARK), array=[(2, (0, 5.0, 0))])
    m.add("Body", bm_plane(0.15, 10.0), "marking", (ROAD_W / 2 - 0.25, 0, MARK), mirror_x=True)
    m.export(out)


def road_junction(out):
    """A crossroads square the width of the road, with stop lines across the
    incoming lane (right-hand traffic) of each arm."""
    m = Model("road_junction", "prop", ao=False, flat=True)
    road_mats(m)
    m.add("Body", bm_plane(ROAD_W, ROAD_W), "asphalt", (0, 0, TOP))
    h = ROAD_W / 2
    # stop lines: for traffic arriving from -Y (driving +Y) the lane is x > 0
    m.add("Body", bm_plane(h - 0.3, 0.4), "marking", (h / 2, -h + 0.3, MARK))
    m.add("Body", bm_plane(h - 0.3, 0.4), "marking", (-h / 2, h - 0.3, MARK))
    m.add("Body", bm_plane(0.4, h - 0.3), "marking", (-h + 0.3, -h / 2, MARK))
    m.add("Body", bm_plane(0.4, h - 0.3), "marking", (h - 0.3, h / 2, MARK))
    # a yellow box in the middle, kept clear
    m.mat("box_yellow", "marking_yellow", rough=0.8)
    for a, b in (((-1.5, -1.5), (1.5, -1.35)), ((-1.5, 1.35), (1.5, 1.5)), ((-1.5, -1.35), (-1.35, 1.35)), ((1.35, -1.35), (1.5, 1.35))):
        m.add("Body", bm_plane(b[0] - a[0], b[1] - a[1]), "box_yellow", ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, MARK))
    m.export(out)


def pavement(out):
    """10 m of pavement 2.5 m wide with a 15 cm kerb on its road side (-X)."""
    m = Model("pavement", "prop", ao_distance=0.4)
    m.mat("pavement", rough=0.9)
    m.mat("kerb", rough=0.85)
    w, h = 2.5, 0.15
    m.box("Body", (w - 0.25, 10.0, h), (0.125, 0, h / 2), "pavement")
    m.box("Body", (0.25, 10.0, h + 0.01), (-w / 2 + 0.125, 0, (h + 0.01) / 2), "kerb", bevel=0.03)
    # joints between slabs
    m.mat("joint", "kerb", rough=0.9)
    m.add("Body", bm_plane(w - 0.3, 0.04), "joint", (0.15, -4.0, h + 0.004), array=[(5, (0, 2.0, 0))])
    m.collider("kerb", (w, 10.0, h), (0, 0, h / 2))
    m.export(out)


def zebra_crossing(out):
    """4 m of road across which a zebra crossing runs (stripes along Y)."""
    m = Model("zebra_crossing", "prop", ao=False, flat=True)
    road_mats(m)
    m.add("Body", bm_plane(ROAD_W, 4.0), "asphalt", (0, 0, TOP))
    n = 7
    step = ROAD_W / n
    m.add("Body", bm_plane(step * 0.55, 3.0), "marking", (-ROAD_W / 2 + step / 2, 0, MARK), array=[(n, (step, 0, 0))])
    m.export(out)


def bus_stop(out):
    """A shelter (frame, roof, glass back, bench) and a pole with a round sign.
    The kerb side is +Y (the back); the bus pulls up on the -Y side."""
    m = Model("bus_stop", "building", ao_distance=1.0)
    m.mat("frame", "metal_dark", rough=0.5, metal=0.5)
    m.mat("glass", "ice", rough=0.1)
    m.mat("roof", "white", rough=0.6)
    m.mat("sign", "sign_blue", rough=0.5)
    m.mat("sign_mark", "white", rough=0.5)
    m.mat("seat", "wood", rough=0.8)
    w, d, h = 3.6, 1.5, 2.5
    m.box("Body", (0.08, 0.08, h), (w / 2 - 0.05, d / 2 - 0.05, h / 2), "frame", mirror_x=True)
    m.box("Body", (0.08, 0.08, h), (w / 2 - 0.05, -d / 2 + 0.05, h / 2), "frame", mirror_x=True)
    m.box("Body", (w + 0.2, d + 0.3, 0.1), (0, 0, h + 0.05), "roof", bevel=0.03)
    m.box("Body", (w - 0.1, 0.03, h - 0.5), (0, d / 2 - 0.05, (h - 0.5) / 2 + 0.35), "glass")
    m.box("Body", (0.03, d - 0.2, h - 0.5), (-w / 2 + 0.05, 0, (h - 0.5) / 2 + 0.35), "glass")
    m.box("Body", (w - 0.6, 0.4, 0.06), (0, d / 2 - 0.3, 0.48), "seat")
    m.box("Body", (0.06, 0.3, 0.45), (w / 2 - 0.6, d / 2 - 0.3, 0.225), "frame", mirror_x=True)
    # sign pole beside the shelter, facing the road
    px = w / 2 + 0.7
    m.cyl("Body", 0.05, 2.9, (px, -d / 2, 1.45), "frame", segments=6)
    m.cyl("Body", 0.32, 0.04, (px, -d / 2 - 0.05, 2.75), "sign", segments=10, axis="Y")
    # a white bus pictogram on the sign: body and two wheels
    m.plate("Body", (0.34, 0.2), (px, -d / 2 - 0.075, 2.78), "sign_mark")
    m.plate("Body", (0.07, 0.07), (px + 0.1, -d / 2 - 0.075, 2.63), "sign_mark", mirror_x=False)
    m.plate("Body", (0.07, 0.07), (px - 0.1, -d / 2 - 0.075, 2.63), "sign_mark")
    m.collider("shelter", (w, d, h + 0.1), (0, 0, (h + 0.1) / 2))
    m.collider("pole", (0.12, 0.12, 2.9), (px, -d / 2, 1.45))
    m.export(out)


def parking_bay(out):
    """A bay outline to lay on asphalt: 2.8 m x 5.5 m, open at the front (-Y),
    lines 12 cm wide lifted 1.5 cm, with a stop bar at the back."""
    m = Model("parking_bay", "prop", ao=False, flat=True)
    m.mat("marking", rough=0.8)
    bw, bl, t, z = 2.8, 5.5, 0.12, 0.015
    m.add("Body", bm_plane(t, bl), "marking", (bw / 2 - t / 2, 0, z), mirror_x=True)
    m.add("Body", bm_plane(bw, t), "marking", (0, bl / 2 - t / 2, z))
    m.add("Body", bm_plane(bw * 0.6, 0.3), "marking", (0, bl / 2 - 0.6, z))
    m.export(out)


def barrier(out):
    """A road barrier: a red and white board on two A-frame legs."""
    m = Model("barrier", "prop", ao_distance=0.6)
    m.mat("red", "barrier_red", rough=0.6)
    m.mat("white", rough=0.6)
    m.mat("leg", "metal", rough=0.5, metal=0.5)
    m.mat("reflector", "indicator", rough=0.3, emit=0.5)
    L = 2.0
    m.box("Body", (L, 0.05, 0.25), (0, 0, 0.85), "white")
    m.box("Body", (0.3, 0.06, 0.25), (-0.75, 0, 0.85), "red", array=[(4, (0.5, 0, 0))])
    for x in (-0.8, 0.8):
        m.box("Body", (0.05, 0.05, 1.0), (x, -0.18, 0.48), "leg", rot=(-15, 0, 0))
        m.box("Body", (0.05, 0.05, 1.0), (x, 0.18, 0.48), "leg", rot=(15, 0, 0))
    m.plate("Body", (0.1, 0.1), (L / 2 - 0.1, -0.03, 0.85), "reflector", mirror_x=True)
    m.collider("barrier", (L, 0.6, 1.0), (0, 0, 0.5))
    m.export(out)


def cone(out):
    m = Model("cone", "prop", ao_distance=0.3)
    m.mat("cone", "cone_orange", rough=0.6)
    m.mat("band", "white", rough=0.5, emit=0.2)
    m.box("Body", (0.38, 0.38, 0.04), (0, 0, 0.02), "cone", bevel=0.01)
    m.cyl("Body", 0.15, 0.62, (0, 0, 0.35), "cone", segments=10, radius_top=0.03, smooth=True)
    m.cyl("Body", 0.112, 0.1, (0, 0, 0.38), "band", segments=10, radius_top=0.094, smooth=True)
    m.collider("cone", (0.38, 0.38, 0.66), (0, 0, 0.33))
    m.export(out)


def traffic_light(out):
    """A pole with a three-lens head facing -Y. The dark lenses belong to the
    body; LampRed, LampAmber and LampGreen are the lit lenses in front."""
    m = Model("traffic_light", "prop", ao_distance=0.5)
    m.mat("pole", "metal_dark", rough=0.5, metal=0.4)
    m.mat("housing", "black", rough=0.6)
    m.mat("lens", "trim", rough=0.3)
    m.cyl("Body", 0.07, 2.6, (0, 0, 1.3), "pole", segments=6)
    m.box("Body", (0.36, 0.26, 1.0), (0, 0, 3.0), "housing", bevel=0.04)
    z = {"Red": 3.3, "Amber": 3.0, "Green": 2.7}
    cols = {"Red": "lamp_red", "Amber": "lamp_amber", "Green": "lamp_green"}
    for k, zz in z.items():
        m.add("Body", bm_disc(0.11, 8), "lens", (0, -0.135, zz), rot=(0, 0, -90))
        m.box("Body", (0.28, 0.16, 0.03), (0, -0.2, zz + 0.13), "housing")  # visor
        n = m.node("Lamp" + k, (0, -0.14, zz))
        m.mat("lamp_" + k.lower(), cols[k], rough=0.2, emit=1.0)
        m.add(n, bm_disc(0.1, 8), "lamp_" + k.lower(), (0, -0.145, zz), rot=(0, 0, -90))
    m.collider("pole", (0.16, 0.16, 3.5), (0, 0, 1.75))
    m.export(out)


def street_lamp(out):
    """A pole with an arm reaching to the model's right (-X) and the lamp under its head."""
    m = Model("street_lamp", "prop", ao_distance=0.5)
    m.mat("pole", "metal", rough=0.45, metal=0.5)
    m.mat("head", "metal_dark", rough=0.5, metal=0.3)
    m.mat("lamp", "headlight", rough=0.2, emit=1.0)
    m.cyl("Body", 0.14, 0.4, (0, 0, 0.2), "pole", segments=8)
    m.cyl("Body", 0.07, 6.0, (0, 0, 3.0), "pole", segments=8, radius_top=0.05)
    m.box("Body", (1.5, 0.08, 0.08), (-0.72, 0, 5.95), "pole", rot=(0, -6, 0))
    m.box("Body", (0.7, 0.3, 0.12), (-1.5, 0, 5.9), "head", bevel=0.04)
    n = m.node("Lamp", (-1.5, 0, 5.83))
    m.box(n, (0.56, 0.22, 0.03), (-1.5, 0, 5.83), "lamp")
    m.collider("pole", (0.28, 0.28, 6.0), (0, 0, 3.0))
    m.export(out)


def bench(out):
    m = Model("bench", "prop", ao_distance=0.5)
    m.mat("wood", rough=0.8)
    m.mat("frame", "metal_dark", rough=0.5, metal=0.5)
    m.box("Body", (1.8, 0.12, 0.04), (0, -0.14, 0.45), "wood", array=[(3, (0, 0.14, 0))])
    m.box("Body", (1.8, 0.04, 0.12), (0, 0.2, 0.62), "wood", array=[(2, (0, 0, 0.16))])
    m.add("Body", bm_profile([(-0.24, 0), (-0.18, 0), (-0.18, 0.42), (0.18, 0.42), (0.2, 0), (0.26, 0), (0.24, 0.9), (0.18, 0.9), (0.16, 0.48), (-0.24, 0.48)], 0.06), "frame", loc=(0.75, 0, 0), mirror_x=True)
    m.collider("bench", (1.8, 0.55, 0.9), (0, 0, 0.45))
    m.export(out)


if __name__ == "__main__":
    lib.run([road_straight, road_junction, pavement, zebra_crossing, bus_stop, parking_bay, barrier, cone, traffic_light, street_lamp, bench])
