#!/usr/bin/env python3
"""Races the race tracks as a player would, through the automation protocol.

Each race runs in a fresh game: the autopilot sets the store keys the menus
set ("mode" 2, "race_level", the profile), loads the race scene, waits for
the race controls, and drives the player's car along the track's centre
line (read from the placed track, 3 m right of the opponent's line) with
`drive` only, slowing for each curve from its radius. It records who won and
both finish times (game seconds from the race controls to each car's
crossing of the line). With --cap 0.7 it drives no faster than 70 % of the
opponent's current top speed, which must lose. --vehicle N races garage
vehicle N (as the garage stores it), planning with that vehicle's grip,
brakes, steering and top speed.

    tools/autopilot_race.py --track 1 --track 15             # two races
    tools/autopilot_race.py --all --write-docs               # the table in docs/levels.md
    tools/autopilot_race.py --all --cap 0.7 --expect lose    # the capped driver loses every race
    tools/autopilot_race.py --all --all-vehicles --also-capped --jobs 8 --write-docs
"""

import argparse
import concurrent.futures
import json
import math
import re
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import autopilot as ap  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
RACE_SCENE = 7
TRACKS = 15
FRAMES = 3  # frames between two decisions (1/20 s)
VEHICLES = 6  # the garage's vehicles (docs/vehicles.md)
LANE = 3.0  # m right of the opponent's line
GRIP = 7.0  # m/s² of sideways grip planned in curves with the car preset's tyres
DECEL = 5.0  # m/s² planned for braking, at most
TOP = 112.0  # km/h the clean driver aims for on straights, at most
# The kit's presets (src/platform/physics/vehicle.cpp): the steering lock at
# standstill (rad), its share left at top speed, the top speed (km/h), the
# wheelbase (m), the tyres' friction slip, mass (kg) and brake force (N).
PRESETS = {
    "car": dict(steer=0.6, steer_top=0.3, top=120.0, wheelbase=2.65, grip=1.8, mass=1200.0, brake=9500.0),
    "bus": dict(steer=0.55, steer_top=0.4, top=80.0, wheelbase=5.6, grip=1.4, mass=10000.0, brake=60000.0),
}
DOCS_BEGIN = ap.RACE_SECTION
DOCS_END = "<!-- end of race tracks -->"


class Race:
    def __init__(self, game: ap.Game, track: int, cap: float | None, log):
        self.game = game
        self.track = track
        self.cap = cap
        self.log = log
        self.root = f"Track{track:02d}"
        self.time = 0.0
        self.handling = dict(PRESETS["car"])

    def read_handling(self, car):
        """The preset with the vehicle's own overrides (0 keeps the preset's)."""
        preset = str(self.get(car, "CarController", "preset") or "car").lower()
        h = dict(PRESETS.get(preset, PRESETS["car"]))
        for key, field, scale in (("steer", "maxSteerAngle", math.pi / 180), ("top", "topSpeed", 1.0),
                                  ("wheelbase", "wheelbase", 1.0), ("grip", "grip", 1.0), ("mass", "mass", 1.0),
                                  ("brake", "brakeForce", 1.0)):
            v = self.get(car, "CarController", field)
            if isinstance(v, (int, float)) and v > 0:
                h[key] = float(v) * scale
        # Curves: the car preset's planned grip in proportion to the tyres';
        # brakes: 80 % of what they give, at most DECEL.
        h["plan_grip"] = GRIP * h["grip"] / PRESETS["car"]["grip"]
        h["plan_decel"] = min(DECEL, 0.8 * h["brake"] / h["mass"])
        h["plan_top"] = min(TOP, h["top"])
        return h

    def get(self, path, component, field):
        r = self.game.try_request("get", path=path, component=component, field=field)
        return r.get("value") if r.get("ok") else None

    def active(self, path):
        r = self.game.try_request("find", path=path)
        return bool(r.get("ok") and r.get("active"))

    def step(self, frames=FRAMES):
        self.time = self.game.step(frames)["game_time"]

    def wait_for(self, cond, timeout, what):
        end = self.time + timeout
        while not cond():
            if self.time > end:
                raise ap.AutopilotError(f"{what} did not happen within {timeout} s")
            self.step(30)

    def path(self):
        """The player's line: the opponent's waypoints moved LANE m to the right."""
        names = self.get(self.root, "RacingLevelHandling", "waypoints") or []
        pts = []
        for name in names:
            o = self.game.request("find", path=name)
            pts.append((o["position"][0], o["position"][2]))
        if len(pts) < 2:
            raise ap.AutopilotError(f"{self.root} has no waypoints")
        out = []
        for i, p in enumerate(pts):
            a, b = pts[max(i - 1, 0)], pts[min(i + 1, len(pts) - 1)]
            d = ap.unit(ap.sub(b, a))
            r = ap.right_of(d)
            out.append(ap.add(p, ap.mul(r, LANE)))
        return out

    def run(self):
        g = self.game
        self.wait_for(lambda: self.active("Panels/ingame_panel") and self.active("OpponentCar"), 30,
                      "the race controls")
        start = self.time
        players = g.request("find", tag="Player")["objects"]
        if not players:
            raise ap.AutopilotError("no active object tagged Player")
        car = players[0]["path"]
        h = self.handling = self.read_handling(car)
        # The opponent's share of the track's speeds for the vehicle raced.
        factors = self.get("RaceMode", "RacingMode", "AISpeedFactor") or []
        raced = self.get("RaceMode", "RacingMode", "player_no")
        factor = factors[raced] if isinstance(raced, int) and 0 <= raced < len(factors) else None
        factor = round(factor, 3) if isinstance(factor, (int, float)) else None
        track_speed = self.get(self.root, "RacingLevelHandling", "AISpeed")
        # The track's speed for this vehicle, before any zone changes it.
        opponent_start = track_speed * (factor if factor is not None else 1.0) if track_speed else None
        line = self.path()
        radius = [0.0] * len(line)
        for i in range(1, len(line) - 1):
            radius[i] = circumradius(line[i - 1], line[i], line[i + 1])
        along = [0.0]
        for i in range(1, len(line)):
            along.append(along[-1] + ap.dist(line[i - 1], line[i]))
        idx = 0
        crossed_player = crossed_ai = None
        behind_m = behind_s = None
        # The finish line along the player's line: the point nearest to it.
        f = g.request("find", path=f"{self.root}/Finish")["position"]
        candidates = [k for k in range(len(line)) if along[k] > 30.0] or [len(line) - 1]
        finish_along = along[min(candidates, key=lambda k: ap.dist((f[0], f[2]), line[k]))]
        stuck_since = None
        backing_until = 0.0
        rightings = backoffs = 0
        while True:
            if crossed_ai is None and self.get(f"{self.root}/Finish", "FinishTrigger", "isAI"):
                crossed_ai = self.time - start
            if crossed_player is None and self.active(f"{self.root}/Finish/FinishCamera"):
                crossed_player = self.time - start
            if crossed_player is not None:
                if crossed_ai is None:
                    # How far the opponent still had to go, and at its average speed how long.
                    a = g.request("find", path="OpponentCar")["position"]
                    ai_at = min(range(len(line)), key=lambda k: ap.dist((a[0], a[2]), line[k]))
                    behind_m = max(finish_along - along[ai_at], 0.0)
                    avg = along[ai_at] / max(crossed_player, 1e-3)
                    behind_s = behind_m / avg if avg > 0.5 else None
                break
            if crossed_ai is not None and self.time - start > crossed_ai + 60:
                break
            if self.time - start > 240:
                raise ap.AutopilotError("the race took longer than 240 s")
            o = g.request("find", path=car)
            if not o.get("active"):
                break
            if o["position"][1] < -5:
                raise ap.AutopilotError("the vehicle fell off the world")
            pos = (o["position"][0], o["position"][2])
            heading = o["euler_angles"][1]
            kit = g.request("kit")
            speed = kit.get("speed_kmh", 0.0)
            # Times the kit put it back on its wheels (a bus tipped on a ramp, say).
            rightings = max(rightings, kit.get("rightings", 0) or 0)
            # Progress along the line: the nearest point ahead.
            best, bi = 1e9, idx
            for k in range(idx, min(idx + 12, len(line))):
                d = ap.dist(pos, line[k])
                if d < best:
                    best, bi = d, k
            idx = bi
            # Steer at a point further ahead the faster it goes.
            look = 6.0 + speed / 3.6 * 0.45
            ti = idx
            while ti + 1 < len(line) and along[ti] - along[idx] < look:
                ti += 1
            target = line[ti]
            to = ap.sub(target, pos)
            alpha = math.radians(ap.angle_diff(ap.dir_heading(to), heading))  # > 0: to the right
            dist_t = max(ap.length(to), 1.0)
            curvature = 2.0 * math.sin(alpha) / dist_t
            wheel = math.atan(h["wheelbase"] * curvature)
            # The kit narrows the lock with speed, to steer_top of it at top speed.
            limit = h["steer"] * (1.0 + (h["steer_top"] - 1.0) * min(max(speed, 0.0) / h["top"], 1.0))
            steer = max(-1.0, min(1.0, wheel / limit))
            # The speed wanted: each curve ahead from its radius, braking in time.
            top = h["plan_top"]
            if self.cap is not None:
                ai = self.get("OpponentCar", "AiCarController", "maxSpeed") or TOP
                top = min(top, self.cap * ai)
            want = top
            for k in range(idx, len(line)):
                gap = along[k] - along[idx]
                if gap > 150:
                    break
                if radius[k] > 0:
                    v = min(math.sqrt(h["plan_grip"] * radius[k]), top / 3.6)
                    want = min(want, math.sqrt(v * v + 2 * h["plan_decel"] * max(gap - 4.0, 0.0)) * 3.6)
            throttle, brake = 0.0, 0.0
            if self.time < backing_until:
                throttle, steer = -0.8, -steer
            elif speed < want - 2:
                throttle = min(1.0, (want - speed) / 10.0)
            elif speed > want + 2:
                brake = min(1.0, (speed - want) / 15.0)
            # Stuck against a wall or the other car: back off for 1.5 s.
            if abs(speed) < 3 and self.time - start > 3 and self.time >= backing_until:
                stuck_since = stuck_since if stuck_since is not None else self.time
                if self.time - stuck_since > 2.0:
                    backing_until = self.time + 1.5
                    backoffs += 1
                    stuck_since = None
            else:
                stuck_since = None
            g.request("drive", throttle=round(throttle, 3), brake=round(brake, 3), steer=round(steer, 3))
            self.step()
        g.request("drive", throttle=0.0, brake=1.0, steer=0.0)
        # The outcome shows 4 s after the deciding crossing.
        outcome = None
        end = self.time + 12
        while outcome is None and self.time < end:
            self.step(30)
            if crossed_ai is None and self.get(f"{self.root}/Finish", "FinishTrigger", "isAI"):
                crossed_ai = self.time - start
            if self.active("Panels/level_success"):
                outcome = "won"
            elif self.active("Panels/fail_panel"):
                outcome = "lost"
        return dict(track=self.track, outcome=outcome, player_time=rnd(crossed_player), opponent_time=rnd(crossed_ai),
                    opponent_behind_m=rnd(behind_m), opponent_behind_s=rnd(behind_s),
                    opponent_speed=rnd(opponent_start), cap=self.cap, rightings=rightings, backoffs=backoffs, opponent_factor=factor)


def rnd(v):
    return None if v is None else round(v, 2)


def circumradius(a, b, c):
    ab, bc, ca = ap.dist(a, b), ap.dist(b, c), ap.dist(c, a)
    cross = abs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]))
    if cross < 1e-4:
        return 0.0
    return ab * bc * ca / (2 * cross)


def race(exe: Path, track: int, cap, args, log, vehicle: int | None = None):
    wall = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="race-") as data:
        game = ap.Game(exe, Path(data), log_file=args.game_log, trace=args.trace, seed=args.seed)
        try:
            for key, kind, value in (("mode", "int", 2), ("race_level", "int", track), ("controls", "int", 0),
                                     ("username", "text", "Autopilot"), ("setavater", "int", 0)):
                game.request("store_set", key=key, type=kind, value=value)
            if vehicle is not None:
                # As the garage's confirm does: the stored choice and the launch's copy of it.
                game.request("store_set", key="gun_no", type="int", value=vehicle)
                game.request("statics_set", **{"class": "GameManger"}, field="gun_no", value=vehicle)
            game.request("load", index=RACE_SCENE)
            game.step(2)
            r = Race(game, track, cap, log).run()
        except ap.AutopilotError as e:
            r = dict(track=track, outcome=None, error=str(e), cap=cap)
        finally:
            game.close()
    r["vehicle"] = vehicle
    r["wall_seconds"] = round(time.monotonic() - wall, 1)
    r["margin"] = margin(r)
    return r


def margin(r):
    """Seconds the opponent finished (or would have, at its average speed) after the player."""
    if r.get("player_time") is None:
        return None
    if r.get("opponent_time") is not None:
        return round(r["opponent_time"] - r["player_time"], 2)
    return r.get("opponent_behind_s")


def table(results):
    rows = ["| track | opponent km/h | outcome | player (s) | opponent (s) | opponent behind (m) | margin (s) |",
            "|---|---|---|---|---|---|---|"]
    for r in results:
        m = margin(r)
        opp = r.get("opponent_time")
        rows.append(f"| {r['track']} | {r.get('opponent_speed')} | {r.get('outcome') or r.get('error')} | "
                    f"{r.get('player_time')} | {opp if opp is not None else 'not across'} | "
                    f"{r.get('opponent_behind_m') if r.get('opponent_behind_m') is not None else '—'} | "
                    f"{m if m is not None else '—'} |")
    return "\n".join(rows)


def summary(by_vehicle):
    """One row per vehicle: clean wins, the smallest winning margin and its
    track, capped losses."""
    rows = ["| vehicle | opponent's share | clean races won | smallest margin (s) | its track | capped races lost |",
            "|---:|---:|---|---:|---:|---|"]
    for v, (clean, capped, factor) in sorted(by_vehicle.items()):
        won = [r for r in clean if r.get("outcome") == "won"]
        margins = [r for r in won if r.get("margin") is not None]
        low = min(margins, key=lambda r: r["margin"]) if margins else None
        lost = sum(1 for r in capped if r.get("outcome") == "lost")
        rows.append(f"| {v} | {factor if factor is not None else '—'} | {len(won)} of {len(clean)} | "
                    f"{low['margin'] if low else '—'} | {low['track'] if low else '—'} | "
                    f"{f'{lost} of {len(capped)}' if capped else '—'} |")
    return "\n".join(rows)


def write_docs(path: Path, clean, capped, command, by_vehicle=None):
    text = path.read_text() if path.exists() else ""
    won = sum(1 for r in clean if r.get("outcome") == "won")
    vehicle = next((r.get("vehicle") for r in clean if r.get("vehicle") is not None), None)
    who = f"vehicle {vehicle}" if vehicle is not None else "the stored vehicle (vehicle 1 in a fresh game)"
    section = [DOCS_BEGIN, "## Race tracks", "",
               f"`{command}` raced each track against the computer's car in a fresh game ({won} of {len(clean)} won), "
               f"the tables below with {who}. The opponent's km/h is the track's `AISpeed` times the raced "
               "vehicle's `RacingMode.AISpeedFactor`, the share of the opponent's pace (its top speeds and the grip "
               "it plans curves with, docs/vehicles.md \"In the race\") that makes the race fair for that vehicle; "
               "the tracks' own speeds rise from 52 km/h on track 1 by 2 a track. "
               "Times are game seconds from the race controls to each car's crossing of the finish line; the "
               "opponent is frozen where it is when the player crosses first, so a won race gives how far it still "
               "had to go, and the margin is that distance at its average speed so far (a lost race: the "
               "seconds between the two crossings, negative).", "", table(clean)]
    if capped:
        lost = sum(1 for r in capped if r.get("outcome") == "lost")
        section += ["", f"Driving at no more than 70 % of the opponent's top speed ({lost} of {len(capped)} lost):",
                    "", table(capped)]
    if by_vehicle:
        section += ["", "Every garage vehicle over the same tracks, clean and at 70 % (the tables above are vehicle "
                    f"{min(by_vehicle)}'s, the one a new player races):", "", summary(by_vehicle)]
    section += [DOCS_END]
    block = "\n".join(section) + "\n"
    if DOCS_BEGIN in text:
        text = re.sub(re.escape(DOCS_BEGIN) + r".*?" + re.escape(DOCS_END) + r"\n?", lambda _: block, text,
                      flags=re.S)
    else:
        text = text.rstrip("\n") + "\n\n" + block
    path.write_text(text)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--track", type=int, action="append", default=[], help="a track 1-15; repeats")
    p.add_argument("--all", action="store_true", help="every track")
    p.add_argument("--vehicle", type=int, action="append", default=[],
                   help="race garage vehicle N (sets \"gun_no\" as the garage does); repeats")
    p.add_argument("--all-vehicles", action="store_true", help=f"every garage vehicle, 1-{VEHICLES}")
    p.add_argument("--jobs", type=int, default=1, help="races run at once, each in its own game (default 1)")
    p.add_argument("--cap", type=float, help="drive at most this share of the opponent's top speed")
    p.add_argument("--also-capped", action="store_true", help="race each track a second time at --cap 0.7")
    p.add_argument("--expect", choices=["win", "lose"], help="exit 1 unless every race ends so")
    p.add_argument("--write-docs", nargs="?", const=str(ROOT / "docs" / "levels.md"), help="the table into this file")
    p.add_argument("--game", type=Path, help="the executable")
    p.add_argument("--preset", default="ci")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--game-log", type=Path)
    p.add_argument("--trace", action="store_true")
    p.add_argument("--table", action="store_true")
    args = p.parse_args(argv)
    tracks = list(range(1, TRACKS + 1)) if args.all else args.track
    if not tracks or any(t < 1 or t > TRACKS for t in tracks):
        p.error(f"give --all or --track 1..{TRACKS}")
    vehicles = list(range(1, VEHICLES + 1)) if args.all_vehicles else args.vehicle or [None]
    if any(v is not None and v < 1 for v in vehicles):
        p.error("--vehicle: give a vehicle number, 1 or more")
    if args.jobs < 1:
        p.error("--jobs: give 1 or more")
    exe = args.game or ROOT / "build" / args.preset / "src" / "app" / "drivingacademy"
    log = lambda msg: print(msg, file=sys.stderr)  # noqa: E731
    runs = [(v, t, args.cap) for v in vehicles for t in tracks]
    if args.also_capped:
        runs += [(v, t, 0.7) for v in vehicles for t in tracks]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda run: race(exe, run[1], run[2], args, log, vehicle=run[0]), runs))
    for r in results:
        print(json.dumps(r), flush=True)
    by_vehicle = {}
    for v in vehicles:
        clean = [r for r in results if r["vehicle"] == v and r["cap"] == args.cap]
        capped = [r for r in results if r["vehicle"] == v and args.also_capped and r["cap"] == 0.7]
        factor = next((r.get("opponent_factor") for r in clean + capped if r.get("opponent_factor") is not None), None)
        by_vehicle[v if v is not None else 1] = (clean, capped, factor)
    if args.table:
        for v, (clean, capped, _) in by_vehicle.items():
            if len(by_vehicle) > 1:
                print(f"vehicle {v}:")
            print(table(clean))
            if capped:
                print(table(capped))
        if len(by_vehicle) > 1:
            print(summary(by_vehicle))
    if args.write_docs:
        cmd = "tools/autopilot_race.py " + " ".join(a for a in (argv or sys.argv[1:]))
        first = min(by_vehicle)
        clean, capped, _ = by_vehicle[first]
        write_docs(Path(args.write_docs), clean, capped, cmd.strip(), by_vehicle if len(by_vehicle) > 1 else None)
    ok = True
    clean_all = [r for r in results if r["cap"] == args.cap]
    if args.expect:
        want = "won" if args.expect == "win" else "lost"
        ok = all(r.get("outcome") == want for r in clean_all)
    if args.also_capped:
        ok = ok and all(r.get("outcome") == "won" for r in clean_all) and all(
            r.get("outcome") == "lost" for r in results if r["cap"] == 0.7)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
