# Trees and bushes. Canopies are low icospheres whose vertices are pushed in
# and out by a seeded random generator, so every build gives the same shapes.
# Trees collide with their trunk (COL_trunk); a bush with a low box.

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lib  # noqa: E402
from lib import Model, bm_cylinder, bm_ico  # noqa: E402


def lumpy(radius, seed, squash=1.0, amount=0.14):
    bm = bm_ico(radius, 2)  # 80 faces
    rng = random.Random(seed)
    for v in sorted(bm.verts, key=lambda v: (round(v.co.x, 5), round(v.co.y, 5), round(v.co.z, 5))):
        f = 1.0 + rng.uniform(-amount, amount)
        v.co.x *= f
        v.co.y *= f
        v.co.z *= f * squash
    return bm


def tree_round(out):
    """A broadleaf tree: a short trunk and a lumpy round crown."""
    m = Model("tree_round", "tree", ao_distance=1.5)
    m.mat("bark", rough=0.9)
    m.mat("leaf", rough=0.85)
    m.cyl("Body", 0.16, 2.4, (0, 0, 1.2), "bark", segments=5, radius_top=0.11)
    m.add("Body", lumpy(1.7, 11, squash=0.9), "leaf", (0, 0, 3.5))
    m.collider("trunk", (0.36, 0.36, 2.6), (0, 0, 1.3))
    m.export(out)


def pine(m, snow=False):
    m.mat("bark", rough=0.9)
    m.mat("pine", rough=0.85)
    if snow:
        m.mat("snow", rough=0.9)
    m.cyl("Body", 0.14, 1.2, (0, 0, 0.6), "bark", segments=6)
    tiers = ((1.6, 1.9, 1.0), (1.25, 1.7, 2.2), (0.85, 1.5, 3.3))
    for r, h, z in tiers:
        m.add("Body", bm_cylinder(r, h, segments=7, radius_top=0.0), "pine", (0, 0, z + h / 2), rot=(0, 0, r * 40))
        if snow:
            # a white cap over the top of each tier
            m.add("Body", bm_cylinder(r * 0.62, h * 0.45, segments=7, radius_top=0.0), "snow", (0, 0, z + h * 0.78), rot=(0, 0, r * 40))
    m.collider("trunk", (0.3, 0.3, 2.4), (0, 0, 1.2))


def tree_pine(out):
    m = Model("tree_pine", "tree", ao_distance=1.5)
    pine(m)
    m.export(out)


def bush(out):
    m = Model("bush", "tree", ao_distance=0.8)
    m.mat("leaf", "leaf_dark", rough=0.85)
    m.add("Body", lumpy(0.8, 23, squash=0.7, amount=0.18), "leaf", (0, 0, 0.45))
    m.collider("bush", (1.5, 1.5, 0.9), (0, 0, 0.45))
    m.export(out)


if __name__ == "__main__":
    lib.run([tree_round, tree_pine, bush])
