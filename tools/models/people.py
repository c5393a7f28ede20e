# The porter, the passengers and the bag.
# Characters: Hips (root, at the hip joint) with children Torso, LegL, LegR;
# Torso with children Head, ArmL, ArmR. Each limb node's origin is at its
# joint, so the animations only rotate them. Animations: "walk" (1 s loop at
# 24 fps) and "sit" (a still pose, hips lowered to seat height).

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lib  # noqa: E402
from lib import Model  # noqa: E402


def person(name, skin, hair, shirt, legs, shoe="shoe", height=1.0, build=1.0, skirt=False, long_hair=False, cap=None):
    m = Model(name, "person", ao_distance=0.5)
    s, w = height, build
    m.mat("skin", skin, rough=0.7)
    m.mat("shirt", shirt, rough=0.8)
    m.mat("legs", legs, rough=0.8)
    m.mat("shoe", shoe, rough=0.6)
    hip = 0.9 * s
    chest = 0.56 * s
    top = hip + chest
    sx = 0.2 * w + 0.05  # shoulder joint x

    m.node("Hips", (0, 0, hip))
    m.box("Hips", (0.32 * w, 0.19 * w, 0.16), (0, 0, hip - 0.03), "shirt" if skirt else "legs")
    for side, name_ in ((1, "LegL"), (-1, "LegR")):
        x = side * 0.085 * w
        n = m.node(name_, (x, 0, hip - 0.04), parent="Hips")
        if skirt:
            m.box(n, (0.1, 0.11, hip - 0.1), (x, 0, (hip + 0.06) / 2), "skin")
        else:
            m.box(n, (0.13 * w, 0.15 * w, hip - 0.08), (x, 0, (hip + 0.04) / 2), "legs")
        m.box(n, (0.13, 0.25, 0.09), (x, -0.035, 0.045), "shoe")
    t = m.node("Torso", (0, 0, hip), parent="Hips")
    m.box(t, (0.4 * w, 0.22 * w, chest), (0, 0, hip + chest / 2 + 0.02), "shirt", bevel=0.04)
    if skirt:
        # a flared skirt below the torso, part of the torso so it swings with it
        m.cyl(t, 0.2 * w, 0.34, (0, 0, hip - 0.1), "shirt", segments=6, radius_top=0.16 * w)
    for side, name_ in ((1, "ArmL"), (-1, "ArmR")):
        x = side * sx
        n = m.node(name_, (x, 0, top - 0.06), parent="Torso")
        arm = 0.56 * s
        m.box(n, (0.1 * w, 0.12 * w, arm), (x + side * 0.01, 0, top - 0.04 - arm / 2), "shirt")
        m.box(n, (0.085, 0.1, 0.1), (x + side * 0.01, 0, top - 0.09 - arm), "skin")
    hz = top + 0.02
    h = m.node("Head", (0, 0, hz), parent="Torso")
    m.box(h, (0.22, 0.24, 0.27), (0, 0, hz + 0.15), "skin", bevel=0.05)
    m.mat("eye", "black", rough=0.4)
    m.plate(h, (0.035, 0.045), (0.055, -0.121, hz + 0.17), "eye", mirror_x=True)
    if cap:
        m.mat("cap", cap[0], rough=0.6)
        m.mat("band", cap[1], rough=0.4, metal=0.3)
        m.cyl(h, 0.135, 0.1, (0, 0.0, hz + 0.32), "cap", segments=8)
        m.box(h, (0.24, 0.12, 0.025), (0, -0.15, hz + 0.28), "band")
    else:
        m.mat("hair", hair, rough=0.9)
        m.box(h, (0.24, 0.26, 0.08), (0, 0.01, hz + 0.3), "hair")
        if long_hair:
            m.box(h, (0.24, 0.06, 0.3), (0, 0.12, hz + 0.13), "hair")
        else:
            m.box(h, (0.24, 0.06, 0.14), (0, 0.12, hz + 0.22), "hair")
    m.collider("body", (0.5 * w, 0.35 * w, top + 0.32), (0, 0, (top + 0.32) / 2))

    # walk: legs and arms swing in opposition, the hips bob at each passing step
    swing, arm_swing = 26, 22
    m.animation(
        "walk",
        {
            "LegL": [(0, (-swing, 0, 0)), (12, (swing, 0, 0)), (24, (-swing, 0, 0))],
            "LegR": [(0, (swing, 0, 0)), (12, (-swing, 0, 0)), (24, (swing, 0, 0))],
            "ArmL": [(0, (arm_swing, 0, 0)), (12, (-arm_swing, 0, 0)), (24, (arm_swing, 0, 0))],
            "ArmR": [(0, (-arm_swing, 0, 0)), (12, (arm_swing, 0, 0)), (24, (-arm_swing, 0, 0))],
            "Torso": [(0, (0, 0, 4)), (12, (0, 0, -4)), (24, (0, 0, 4))],
            "Hips": [
                (0, (0, 0, 0), (0, 0, 0)),
                (6, (0, 0, 0), (0, 0, 0.035)),
                (12, (0, 0, 0), (0, 0, 0)),
                (18, (0, 0, 0), (0, 0, 0.035)),
                (24, (0, 0, 0), (0, 0, 0)),
            ],
        },
    )
    # sit: thighs forward on a seat 0.45 m high, hands on the lap
    drop = hip - 0.5
    m.animation(
        "sit",
        {
            "LegL": [(0, (-90, 0, 0)), (1, (-90, 0, 0))],
            "LegR": [(0, (-90, 0, 0)), (1, (-90, 0, 0))],
            "ArmL": [(0, (-35, 0, 0)), (1, (-35, 0, 0))],
            "ArmR": [(0, (-35, 0, 0)), (1, (-35, 0, 0))],
            "Hips": [(0, (0, 0, 0), (0, 0, -drop)), (1, (0, 0, 0), (0, 0, -drop))],
        },
        linear=True,
    )
    return m


def porter(out):
    m = person("porter", "skin_light", "hair_dark", "porter_maroon", "trousers_navy", cap=("porter_maroon", "porter_gold"))
    # brass buttons down the jacket
    m.mat("button", "porter_gold", rough=0.3, metal=0.6)
    top = 0.9 + 0.56
    for i in range(3):
        m.plate("Torso", (0.04, 0.04), (0, -0.122, top - 0.12 - i * 0.14), "button")
    m.export(out)


def passenger_a(out):
    person("passenger_a", "skin_mid", "hair_brown", "shirt_teal", "trousers_khaki").export(out)


def passenger_b(out):
    person("passenger_b", "skin_dark", "hair_dark", "shirt_coral", "trousers_grey", height=0.96, build=1.22).export(out)


def passenger_c(out):
    person("passenger_c", "skin_light", "hair_blond", "shirt_purple", "trousers_navy", height=1.05, build=0.9, skirt=True, long_hair=True).export(out)


def bag(out):
    """A wheeled suitcase, standing; origin at the ground centre."""
    m = Model("bag", "prop", ao_distance=0.3)
    m.mat("case", "suitcase", rough=0.5)
    m.mat("trim", rough=0.7)
    m.box("Body", (0.42, 0.24, 0.58), (0, 0, 0.35), "case", bevel=0.04)
    # ribs and a telescopic handle
    m.box("Body", (0.44, 0.26, 0.03), (0, 0, 0.2), "trim")
    m.box("Body", (0.44, 0.26, 0.03), (0, 0, 0.5), "trim")
    m.box("Body", (0.025, 0.025, 0.22), (0.12, 0.09, 0.74), "trim", mirror_x=True)
    m.box("Body", (0.27, 0.04, 0.03), (0, 0.09, 0.85), "trim")
    m.cyl("Body", 0.035, 0.03, (0.16, 0.09, 0.035), "trim", segments=6, axis="X", mirror_x=True)
    m.collider("case", (0.44, 0.26, 0.85), (0, 0, 0.425))
    m.export(out)


if __name__ == "__main__":
    lib.run([porter, passenger_a, passenger_b, passenger_c, bag])
