# Parts that spin in the towns, each a standing model and the part that
# turns on it as a model of its own (a `rotating` on the placing object turns
# it): a wind turbine's tower and rotor, a revolving advert sign's pole and
# board.

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lib  # noqa: E402
from lib import Model  # noqa: E402

HUB = 18.0  # m, the turbine's hub above the ground
SIGN = 4.6  # m, the advert board's middle above the ground


def turbine_tower(out):
    """A tapering 18 m tower with the nacelle on top; its front (-Y) is the
    side the rotor sits on, 1.1 m ahead of the tower's axis at HUB."""
    m = Model("turbine_tower", "building", ao_distance=2.0)
    m.mat("white", "turbine_white", rough=0.5)
    m.mat("base", "concrete", rough=0.8)
    m.cyl("Body", 0.75, HUB - 0.4, (0, 0, (HUB - 0.4) / 2), "white", segments=10, radius_top=0.4)
    m.cyl("Body", 1.3, 0.4, (0, 0, 0.2), "base", segments=10)
    m.box("Body", (0.9, 2.4, 0.9), (0, 0.2, HUB), "white")
    m.collider("tower", (1.5, 1.5, HUB), (0, 0, HUB / 2))
    m.export(out)


def turbine_rotor(out):
    """Hub and three 7 m blades in the model's X-Z plane, the hub's axis
    along Y: spun about the placing object's own forward axis."""
    m = Model("turbine_rotor", "prop", ao=False, out_of_reach=True)
    m.mat("white", "turbine_white", rough=0.5)
    m.mat("tip", "barrier_red", rough=0.6)
    m.cyl("Body", 0.35, 0.7, (0, 0, 0), "white", segments=8, axis="Y", radius_top=0.15)
    for k in range(3):
        ang = k * 120
        s, c = math.sin(math.radians(ang)), math.cos(math.radians(ang))
        m.box("Body", (0.5, 0.12, 6.0), (3.3 * s, 0, 3.3 * c), "white", rot=(0, ang, 0))
        m.box("Body", (0.42, 0.13, 0.9), (6.75 * s, 0, 6.75 * c), "tip", rot=(0, ang, 0))
    m.export(out)


def advert_pole(out):
    """The revolving sign's post: a steel column on a footing, its top at
    the board's bottom."""
    m = Model("advert_pole", "prop", ao_distance=0.8)
    m.mat("pole", "metal", rough=0.5, metal=0.5)
    m.mat("base", "concrete", rough=0.8)
    m.cyl("Body", 0.16, SIGN - 0.8, (0, 0, (SIGN - 0.8) / 2), "pole", segments=8)
    m.box("Body", (0.7, 0.7, 0.3), (0, 0, 0.15), "base")
    m.collider("pole", (0.7, 0.7, SIGN - 0.8), (0, 0, (SIGN - 0.8) / 2))
    m.export(out)


def advert_board(out):
    """A two-faced board 3 m x 1.5 m, its middle at the origin: blue faces
    with a yellow band, lit, turned about its vertical axis."""
    m = Model("advert_board", "prop", ao=False, out_of_reach=True)
    m.mat("frame", "metal_dark", rough=0.5, metal=0.4)
    m.mat("face", "sign_blue", rough=0.5, emit=0.25)
    m.mat("band", "marking_yellow", rough=0.5, emit=0.25)
    m.box("Body", (3.1, 0.22, 1.6), (0, 0, 0), "frame")
    for facing, y in (("-Y", -0.115), ("+Y", 0.115)):
        m.plate("Body", (2.9, 1.4), (0, y, 0), "face", facing=facing)
        m.plate("Body", (2.9, 0.3), (0, y * 1.04, -0.2), "band", facing=facing)
    m.export(out)


if __name__ == "__main__":
    lib.run([turbine_tower, turbine_rotor, advert_pole, advert_board])
