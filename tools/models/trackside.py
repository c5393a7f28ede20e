# Life beside the race tracks: a standing crowd, a grandstand, tyre stacks,
# flags, banners, a tent and a marshal post. They all stand behind the
# track's walls, out of the cars' reach, so none carries a collider; each is
# drawn many times, so they stay a few boxes each. Fronts face -Y (the
# track); the flags, banners and tent take the placing object's colour on
# their "paint" material.

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lib  # noqa: E402
from lib import Model  # noqa: E402

SHIRTS = ["shirt_coral", "shirt_teal", "school_yellow", "shirt_purple", "sedan_blue", "barrier_red"]
SKINS = ["skin_light", "skin_mid", "skin_dark"]
LEGS = ["trousers_navy", "trousers_grey", "trousers_khaki"]


def spectators(out):
    """Six people standing in a row 4.5 m long, facing the track; two of
    them cheer with their arms up. One mesh, so a crowd is a few copies."""
    m = Model("spectators", "crowd", ao_distance=0.4, out_of_reach=True)
    for s in SHIRTS:
        m.mat(s, s, rough=0.8)
    for s in SKINS:
        m.mat(s, s, rough=0.7)
    for s in LEGS:
        m.mat(s, s, rough=0.8)
    heights = [1.0, 0.94, 1.05, 0.97, 1.02, 0.92]
    for i, h in enumerate(heights):
        x = -1.875 + i * 0.75
        y = 0.12 * (i % 2)  # a ragged row
        hip, chest = 0.86 * h, 0.56 * h
        skin = SKINS[i % 3]
        m.box("Body", (0.3, 0.18, hip), (x, y, hip / 2), LEGS[i % 3])
        m.box("Body", (0.4, 0.22, chest), (x, y, hip + chest / 2), SHIRTS[i])
        m.box("Body", (0.22, 0.22, 0.26), (x, y, hip + chest + 0.15), skin)
        if i in (1, 4):
            # arms raised in a V
            top = hip + chest - 0.05
            m.box("Body", (0.09, 0.09, 0.6), (x + 0.28, y, top + 0.25), skin, rot=(0, 25, 0))
            m.box("Body", (0.09, 0.09, 0.6), (x - 0.28, y, top + 0.25), skin, rot=(0, -25, 0))
    m.export(out)


def grandstand(out):
    """A covered stand 14 m wide: four tiers rising away from the track (the
    front at -Y), a back wall and a roof on two posts. Crowds stand on the
    tiers (0.45 m a step, 1.2 m deep, the first at y -1.8)."""
    m = Model("grandstand", "building", ao_distance=1.5, out_of_reach=True)
    m.mat("concrete", rough=0.8)
    m.mat("seat", "seat_blue", rough=0.6)
    m.mat("roof", "white", rough=0.5)
    m.mat("frame", "metal_dark", rough=0.5, metal=0.5)
    w = 14.0
    for i in range(4):
        hgt = 0.45 * (i + 1)
        m.box("Body", (w, 1.2, hgt), (0, -1.8 + i * 1.2, hgt / 2), "seat" if i % 2 else "concrete")
    m.box("Body", (w, 0.3, 5.0), (0, 2.55, 2.5), "concrete")
    m.box("Body", (w + 0.6, 6.2, 0.2), (0, -0.2, 5.1), "roof")
    m.box("Body", (0.25, 0.25, 5.0), (w / 2 - 0.2, -3.1, 2.5), "frame", mirror_x=True)
    m.box("Body", (0.2, 5.6, 1.8), (w / 2 + 0.1, -0.1, 0.9), "frame", mirror_x=True)
    m.export(out)


def tyre_stack(out):
    """Three old tyres stacked 0.7 m high, the top one white-banded."""
    m = Model("tyre_stack", "prop", ao_distance=0.3, out_of_reach=True)
    m.mat("tyre", rough=0.9)
    m.mat("band", "white", rough=0.7)
    for i in range(3):
        m.cyl("Body", 0.34, 0.22, (0, 0, 0.12 + i * 0.23), "band" if i == 2 else "tyre", segments=8)
    m.export(out)


def race_flag(out):
    """A 4 m pole with a flag flying to the right (+X), both sides drawn."""
    m = Model("race_flag", "prop", ao=False, out_of_reach=True)
    m.mat("pole", "metal", rough=0.5, metal=0.5)
    m.mat("paint", "white", rough=0.7)
    m.cyl("Body", 0.04, 4.0, (0, 0, 2.0), "pole", segments=6)
    m.box("Body", (0.3, 0.3, 0.15), (0, 0, 0.075), "pole")
    m.plate("Body", (1.2, 0.8), (0.62, 0.0, 3.55), "paint", facing="-Y")
    m.plate("Body", (1.2, 0.8), (0.62, 0.0, 3.55), "paint", facing="+Y")
    m.export(out)


def trackside_banner(out):
    """An advertising board 4 m x 1 m on two legs, its face to the track; a
    white stripe along the coloured panel."""
    m = Model("trackside_banner", "prop", ao_distance=0.4, out_of_reach=True)
    m.mat("paint", "white", rough=0.6)
    m.mat("stripe", "white", rough=0.6)
    m.mat("leg", "metal_dark", rough=0.5, metal=0.5)
    m.box("Body", (4.0, 0.08, 1.0), (0, 0, 1.0), "paint")
    m.plate("Body", (3.6, 0.18), (0, -0.045, 1.0), "stripe")
    m.box("Body", (0.08, 0.08, 0.5), (1.7, 0.06, 0.25), "leg", mirror_x=True)
    m.export(out)


def tent(out):
    """A 3 m gazebo: four poles under a pyramid canopy with a valance."""
    m = Model("tent", "prop", ao_distance=0.8, out_of_reach=True)
    m.mat("paint", "white", rough=0.7)
    m.mat("pole", "metal", rough=0.5, metal=0.5)
    m.box("Body", (0.06, 0.06, 2.1), (1.45, 1.45, 1.05), "pole", mirror_x=True, mirror_y=True)
    m.box("Body", (3.1, 3.1, 0.3), (0, 0, 2.2), "paint")
    m.cyl("Body", 2.19, 0.9, (0, 0, 2.8), "paint", segments=4, radius_top=0.0, rot=(0, 0, 45))
    m.export(out)


def marshal_post(out):
    """A marshal's booth 1.6 m square with a window to the track and an
    orange flag on its roof."""
    m = Model("marshal_post", "prop", ao_distance=0.6, out_of_reach=True)
    m.mat("wall", "white", rough=0.7)
    m.mat("roof", "cone_orange", rough=0.6)
    m.mat("glass", rough=0.2)
    m.mat("pole", "metal", rough=0.5, metal=0.5)
    m.box("Body", (1.6, 1.6, 2.3), (0, 0, 1.15), "wall")
    m.box("Body", (1.9, 1.9, 0.15), (0, 0, 2.38), "roof")
    m.plate("Body", (1.3, 0.7), (0, -0.81, 1.6), "glass")
    m.cyl("Body", 0.03, 1.6, (0.7, 0.7, 3.2), "pole", segments=5)
    m.plate("Body", (0.7, 0.45), (0.35, 0.7, 3.75), "roof", facing="-Y")
    m.plate("Body", (0.7, 0.45), (0.35, 0.7, 3.75), "roof", facing="+Y")
    m.export(out)


if __name__ == "__main__":
    lib.run([spectators, grandstand, tyre_stack, race_flag, trackside_banner, tent, marshal_post])
