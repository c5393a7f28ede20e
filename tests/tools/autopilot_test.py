#!/usr/bin/env python3
"""The autopilot drives the academy city as the player's executable runs it.

Each drive test runs tools/autopilot.py as a user would and checks the
result from its JSON line again, independently of the autopilot's own
verdict: where the vehicle ended, facing which way.
"""

import argparse
import json
import math
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True  # running the tests leaves the checkout as it was
sys.path.insert(0, str(ROOT / "tools"))
import autopilot  # noqa: E402

GAME = None


def run(*args):
    p = subprocess.run([sys.executable, str(ROOT / "tools" / "autopilot.py"), "--game", str(GAME), "--quiet", *args],
                       capture_output=True, text=True, timeout=100)
    lines = [l for l in p.stdout.splitlines() if l.startswith("{")]
    return p.returncode, (json.loads(lines[0]) if lines else None), p.stderr


def heading_error(a, b):
    return abs((a - b + 180) % 360 - 180)


class Drives(unittest.TestCase):
    def test_drives_to_a_stop_in_the_right_lane(self):
        # The easy town's academy stop: the westbound lane point (20, 2.5).
        # Wherever the level starts, the bus arrives westbound (the point on
        # its right) and stands within 1.5 m of it.
        code, r, err = run("--scene", "4", "--level", "1", "--stop", "20,2.5")
        self.assertEqual(code, 0, err)
        self.assertTrue(r["objectives_done"], r)
        (x, z), h = r["reached"][0]["at"], r["reached"][0]["heading"]
        self.assertLessEqual(math.hypot(x - 20, z - 2.5), 1.5, r)
        self.assertLess(heading_error(h, 270), 10, r)
        self.assertIsNotNone(r["countdown_left"])
        self.assertLess(r["countdown_left"], r["level_time"] + 200, r)

    def test_bad_objectives_are_refused_naming_the_file_and_entry(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            json.dump({"objectives": [{"kind": "stop", "position": [1, 2]}, {"kind": "park", "position": [1, 2]}]}, f)
        code, r, err = run("--scene", "4", "--level", "1", "--targets", f.name)
        Path(f.name).unlink()
        self.assertEqual(code, 2)
        self.assertIsNone(r)
        self.assertIn(f"{f.name}: objective 2.size", err)


class LevelTimes(unittest.TestCase):
    def test_suggested_time_leaves_the_aimed_share(self):
        # 100 s countdown, 40 left at the win: the run used 60 s of it.
        cases = [
            # name, result fields, suggestion
            ("used 65 s: 65 / 0.65", dict(level_time=100, countdown_left=35, countdown_lowest=35), 100),
            ("a low point on the way keeps it from running out",
             dict(level_time=100, countdown_left=80, countdown_lowest=10), 108),
            ("bonuses outweigh the drive", dict(level_time=100, countdown_left=130, countdown_lowest=90), None),
        ]
        for name, fields, want in cases:
            with self.subTest(name):
                self.assertEqual(autopilot.suggested_time({"won": True, **fields}), want)
        self.assertIsNone(autopilot.suggested_time({"won": False, "level_time": 100, "countdown_left": 35}))


def graph(links, width=4.0):
    """A RoadGraph from {name: ((x, z), [linked names])}."""
    return autopilot.RoadGraph({n: autopilot.Node(n, p, width, list(l)) for n, (p, l) in links.items()})


# A T: a west-east road W-J-E and a dead end J-N north of it; N-J one way only.
T = graph({
    "W": ((-50, 0), ["J"]), "J": ((0, 0), ["W", "E", "N"]), "E": ((50, 0), ["J"]), "N": ((0, 50), []),
})


class Routes(unittest.TestCase):
    def test_routes(self):
        cases = [
            # name, start, heading, target, the nodes passed (U: a turn-around)
            ("straight on to the right of the road", (-40, -2), 90, (40, -2), ["@start", "J", "@target"]),
            ("target behind: turns round first", (-10, -2), 90, (-40, 2), ["@start", "U", "@target"]),
            ("target on the far side: past it, round at the dead end", (-40, -2), 90, (20, 2),
             ["@start", "J", "@target", "E", "U", "@target"]),
            ("a left turn at the crossing", (-40, -2), 90, (2, 30), ["@start", "J", "@target"]),
        ]
        for name, start, heading, target, want in cases:
            with self.subTest(name):
                route = autopilot.plan_route(T, start, heading, target)
                got = [r if r == "U" else r[0] for r in route]
                self.assertEqual(got, want)

    def test_one_way_link_is_never_driven_against(self):
        # N leads nowhere: from the north arm there is no way back.
        with self.assertRaisesRegex(autopilot.DriveFailed, "no road leads"):
            autopilot.plan_route(T, (2, 40), 180, (40, -2))

    def test_lane_is_on_the_right_and_corners_meet(self):
        # East then north: the lane is 2 m right of each stretch, the corner
        # where the two lanes cross.
        a, b, c = (autopilot.Node(n, p, 4.0) for n, p in (("a", (0, 0)), ("b", (20, 0)), ("c", (20, 20))))
        self.assertEqual(autopilot.lane_points([a, b, c]), [(0, -2), (22, -2), (22, 20)])


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", type=Path, default=ROOT / "build" / "ci" / "src" / "app" / "drivingacademy")
    args, rest = ap.parse_known_args()
    GAME = args.game
    unittest.main(argv=[sys.argv[0], *rest])
