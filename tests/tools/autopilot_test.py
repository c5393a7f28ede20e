#!/usr/bin/env python3
"""The autopilot drives the academy city as the player's executable runs it.

Each drive test runs tools/autopilot.py as a user would and checks the
result from its JSON line again, independently of the autopilot's own
verdict: where the vehicle ended, facing which way.
"""

import argparse
import json
import math
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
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
    def test_drives_two_junctions_on_the_right_lane_and_stops_at_the_point(self):
        # Level 5 starts on the east street facing south: straight over the
        # park street's crossing, right onto the main street, stop in its
        # westbound lane short of the academy's stop.
        code, r, err = run("--scene", "4", "--level", "5", "--stop", "40,2.5")
        self.assertEqual(code, 0, err)
        self.assertTrue(r["objectives_done"], r)
        (x, z), h = r["reached"][0]["at"], r["reached"][0]["heading"]
        self.assertLessEqual(math.hypot(x - 40, z - 2.5), 1.5, r)
        self.assertLess(heading_error(h, 270), 10, r)  # westbound: the point was on its right
        self.assertGreater(r["level_time"], 0)
        self.assertIsNotNone(r["countdown_left"])
        # the countdown ran while it drove
        self.assertLess(r["countdown_left"], r["level_time"] - r["game_time"] + 1.0, r)

    def test_parks_inside_a_box_across_the_road(self):
        # A bay in the park north of the park street, facing away from it:
        # the bus turns in from the far lane and must end with all of itself inside.
        # The manoeuvre alone, in a town without its street life: backing
        # out over the lanes, the bus would be knocked about by the traffic
        # (the full run of the levels drives with it).
        bay = autopilot.Bay((119.0, 82.0), 4.5, 13.0, 0.0)
        with tempfile.TemporaryDirectory() as quiet:
            content = Path(quiet) / "content"
            shutil.copytree(ROOT / "content", content)
            town = content / "templates" / "cities" / "easy.json"
            text = town.read_text()
            line = '{"name": "Traffic", "template": "templates/cities/easy_traffic.json"},'
            self.assertIn(line, text)
            town.write_text(text.replace(line, ""))
            code, r, err = run("--scene", "4", "--level", "5", "--park", "119,82,4.5,13,0", "--content", str(content))
        self.assertEqual(code, 0, err)
        end = r["reached"][0]
        pose = autopilot.Pose(tuple(end["at"]), end["heading"], 0.0, 0.0)
        inside, why = bay.holds(pose, autopilot.PRESETS["bus"]["footprint"])
        self.assertTrue(inside, f"{why}: {r}")

    def test_bad_objectives_are_refused_naming_the_file_and_entry(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            json.dump({"objectives": [{"kind": "stop", "position": [1, 2]}, {"kind": "park", "position": [1, 2]}]}, f)
        code, r, err = run("--scene", "4", "--level", "1", "--targets", f.name)
        Path(f.name).unlink()
        self.assertEqual(code, 2)
        self.assertIsNone(r)
        self.assertIn(f"{f.name}: objective 2.size", err)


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
