# Snow variants for the hard scene: the house and the apartment block with
# snow on their roofs, a snowy pine, and a white ground tile.

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import buildings  # noqa: E402
import lib  # noqa: E402
import nature  # noqa: E402
from lib import Model, bm_plane  # noqa: E402


def house_snow(out):
    buildings.house_a(out, snow=True, name="house_snow")


def apartment_snow(out):
    buildings.apartment(out, snow=True, name="apartment_snow")


def tree_snow(out):
    m = Model("tree_snow", "tree", ao_distance=1.5)
    nature.pine(m, snow=True)
    m.export(out)


def snow_ground(out):
    """A 10 m square of snow with a few drifts; flat, no collider (the
    scene's ground carries vehicles). Its top is 1 cm above the ground."""
    m = Model("snow_ground", "prop", ao=False, flat=True)
    m.mat("snow", rough=0.9)
    m.mat("drift", "ice", rough=0.9)
    m.add("Body", bm_plane(10.0, 10.0), "snow", (0, 0, 0.01))
    for x, y, sx, sy in ((-3.2, 2.5, 2.2, 0.9), (2.8, -3.0, 1.6, 0.7), (3.5, 3.6, 1.2, 0.6)):
        m.add("Body", bm_plane(sx, sy), "drift", (x, y, 0.015), rot=(0, 0, 20))
    m.export(out)


if __name__ == "__main__":
    lib.run([house_snow, apartment_snow, tree_snow, snow_ground])
