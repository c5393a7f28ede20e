#!/usr/bin/env python3
"""Plays academy levels through the automation protocol, as a player would.

It starts the game headless with --automation, sets the store keys the menus
would set, loads the level's scene, presses the start panel's button and then
drives the player's vehicle to each objective in turn: along the scene's road
graph (RoadNode components) on the right-hand lane, stopping at points and
parking in bays. It only drives (`drive`), waits (`step`), reads (`find`,
`get`, `kit`, `time`, `statics`, `log`) and presses buttons (`click`); it never
moves the vehicle or sets mission state.

    tools/autopilot.py --scene 4 --level 1 --targets objectives.json
    tools/autopilot.py --scene 4 --level 1 --stop 2.5,-20 --park 20,30,4,14,90

Each level ends with one JSON line on stdout and, with --table, a markdown
row. Exit status: 0 when every level was won (or, for a drive without a level
outcome, every objective was reached), 1 when one was not, 2 for bad input or
a game that could not be run. See docs/autopilot.md.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import heapq
import json
import math
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The kit's presets as the autopilot needs them: wheelbase (m, front to rear
# axle), rear axle behind the origin (m), the steering limit at standstill and
# at top speed (rad), top speed (km/h) and the chassis footprint (m, width and
# length) for the parking check.
PRESETS = {
    "bus": dict(wheelbase=5.6, rear=2.8, steer=0.55, steer_top=0.55 * 0.4, top=80.0, footprint=(2.5, 11.0)),
    "car": dict(wheelbase=2.65, rear=1.3, steer=0.6, steer_top=0.6 * 0.3, top=120.0, footprint=(1.7, 4.2)),
}

FRAMES_PER_DECISION = 5  # frames stepped between two decisions (1/12 s at 60 fps)


class AutopilotError(Exception):
    """A run that cannot go on: bad input, a broken scene or a dead game."""


class DriveFailed(Exception):
    """An objective that the autopilot could not reach; the message says why."""


class LevelOver(DriveFailed):
    """The level ended (won or failed) while the autopilot was still driving."""


# ---- the game process ----------------------------------------------------------------


class Game:
    """The game under automation: one JSON request a line, one answer a line."""

    def __init__(self, exe: Path, data_dir: Path, scene: str | None = None, extra: list[str] | None = None,
                 log_file: Path | None = None, trace: bool = False, content: Path | None = None, seed: int = 1):
        if not exe.is_file():
            raise AutopilotError(f"{exe} does not exist: build the game first (cmake --build --preset ci)")
        # A fixed seed and frame time: the same level plays the same way every run.
        cmd = [str(exe), "--headless", "--automation", "--data-dir", str(data_dir), "--no-ads",
               "--seed", str(seed), "--frame-time", str(1.0 / 60.0)]
        if content is not None:
            cmd += ["--content", str(content)]
        if scene is not None:
            cmd += ["--scene", scene]
        cmd += extra or []
        self._stderr = open(log_file, "wb") if log_file else subprocess.DEVNULL
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self._stderr,
                                     text=True, bufsize=1)
        self.trace = trace
        self.requests = 0

    def request(self, op: str, **fields) -> dict:
        """Sends one request; raises AutopilotError when it is refused."""
        answer = self.try_request(op, **fields)
        if not answer.get("ok"):
            raise AutopilotError(f"{op} {json.dumps(fields)} refused: {answer.get('error')}")
        return answer

    def try_request(self, op: str, **fields) -> dict:
        line = json.dumps({"op": op, **fields})
        if self.trace:
            print(">", line, file=sys.stderr)
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
            reply = self.proc.stdout.readline()
        except (BrokenPipeError, OSError) as e:
            raise AutopilotError(f"the game stopped answering ({e})") from e
        if not reply:
            raise AutopilotError(f"the game exited (status {self.proc.poll()}) during '{op}'")
        self.requests += 1
        if self.trace:
            print("<", reply.rstrip(), file=sys.stderr)
        return json.loads(reply)

    def step(self, frames: int = FRAMES_PER_DECISION) -> dict:
        return self.request("step", frames=frames)

    def close(self):
        if self.proc.poll() is None:
            try:
                self.try_request("quit")
            except AutopilotError:
                pass
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self._stderr is not subprocess.DEVNULL:
            self._stderr.close()


# ---- geometry ------------------------------------------------------------------------
# Positions are (x, z) on the ground. The scene is left-handed: facing +z,
# +x is to the right; a heading is the yaw in degrees (0 faces +z, 90 faces +x).


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def mul(a, k):
    return (a[0] * k, a[1] * k)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1]


def cross(a, b):
    return a[0] * b[1] - a[1] * b[0]


def length(a):
    return math.hypot(a[0], a[1])


def dist(a, b):
    return length(sub(a, b))


def unit(a):
    n = length(a)
    return (a[0] / n, a[1] / n) if n > 1e-9 else (0.0, 0.0)


def right_of(d):
    """The right-hand side of direction d."""
    return (d[1], -d[0])


def heading_dir(deg):
    r = math.radians(deg)
    return (math.sin(r), math.cos(r))


def dir_heading(d):
    return math.degrees(math.atan2(d[0], d[1]))


def angle_diff(a, b):
    """a - b in degrees, in -180..180."""
    return (a - b + 180.0) % 360.0 - 180.0


def project_segment(p, a, b):
    """(t in 0..1, the closest point, its distance) of p on segment a-b."""
    ab = sub(b, a)
    n2 = dot(ab, ab)
    t = 0.0 if n2 < 1e-12 else max(0.0, min(1.0, dot(sub(p, a), ab) / n2))
    q = add(a, mul(ab, t))
    return t, q, dist(p, q)


class Polyline:
    """A path of ground points with arc lengths."""

    def __init__(self, points):
        pts = [points[0]]
        for p in points[1:]:
            if dist(p, pts[-1]) > 0.05:
                pts.append(p)
        if len(pts) < 2:
            raise ValueError("a path needs two distinct points")
        self.pts = pts
        self.s = [0.0]
        for a, b in zip(pts, pts[1:]):
            self.s.append(self.s[-1] + dist(a, b))
        self.length = self.s[-1]

    def project(self, p, hint=0, window=4):
        """(arc length, segment index, signed lateral offset: + right) near hint."""
        best = None
        lo, hi = max(0, hint - 1), min(len(self.pts) - 1, hint + window)
        for i in range(lo, hi):
            a, b = self.pts[i], self.pts[i + 1]
            t, q, d = project_segment(p, a, b)
            if best is None or d < best[0] - 1e-6:
                side = dot(sub(p, q), right_of(unit(sub(b, a))))
                best = (d, self.s[i] + t * (self.s[i + 1] - self.s[i]), i, side)
        # Past the end: measure along the last segment's line so overshoot is negative distance left.
        d, s, i, side = best
        if i == len(self.pts) - 2:
            a, b = self.pts[-2], self.pts[-1]
            u = unit(sub(b, a))
            s = self.s[-2] + dot(sub(p, a), u)
            side = dot(sub(p, a), right_of(u))
        return s, i, side

    def point_at(self, s):
        """The point at arc length s; beyond either end, on the end segment's line."""
        if s <= 0:
            u = unit(sub(self.pts[1], self.pts[0]))
            return add(self.pts[0], mul(u, s))
        if s >= self.length:
            u = unit(sub(self.pts[-1], self.pts[-2]))
            return add(self.pts[-1], mul(u, s - self.length))
        for i in range(len(self.pts) - 1):
            if s <= self.s[i + 1]:
                t = (s - self.s[i]) / max(self.s[i + 1] - self.s[i], 1e-9)
                return add(self.pts[i], mul(sub(self.pts[i + 1], self.pts[i]), t))
        return self.pts[-1]

    def corner_limits(self, lateral_accel, floor):
        """(arc length, m/s) at each inner vertex: the speed its bend allows."""
        out = []
        for i in range(1, len(self.pts) - 1):
            d0 = unit(sub(self.pts[i], self.pts[i - 1]))
            d1 = unit(sub(self.pts[i + 1], self.pts[i]))
            turn = abs(math.atan2(cross(d0, d1), dot(d0, d1)))
            if turn < math.radians(2):
                continue
            # A bend drawn as an arc turns a little at each of its points; a
            # sharp corner all at once, which only the slowest speed takes.
            span = min(self.s[i + 1] - self.s[i], self.s[i] - self.s[i - 1])
            v = floor if turn > math.radians(30) else max(floor, math.sqrt(lateral_accel * span / turn))
            out.append((self.s[i], v))
        return out


# ---- the road graph ------------------------------------------------------------------


@dataclass
class Node:
    path: str
    pos: tuple
    lane_width: float
    links: list = field(default_factory=list)


class RoadGraph:
    """The scene's RoadNode objects: directed links between centre-line points."""

    def __init__(self, nodes: dict[str, Node]):
        self.nodes = nodes

    @staticmethod
    def read(game: Game) -> "RoadGraph":
        found = game.request("find", component="RoadNode")["objects"]
        nodes = {}
        for o in found:
            if not o.get("active") or not o.get("enabled", True):
                continue
            path = o["path"]
            pos = game.request("get", path=path, component="Transform", field="position")["value"]
            width = game.request("get", path=path, component="RoadNode", field="laneWidth")["value"]
            links = game.request("get", path=path, component="RoadNode", field="links")["value"]
            nodes[path] = Node(path, (pos[0], pos[2]), float(width), [l for l in links if l])
        for n in nodes.values():
            n.links = [l for l in n.links if l in nodes and l != n.path]  # inactive or self links lead nowhere
        if not nodes:
            raise AutopilotError("the scene has no active RoadNode: nothing to plan a route on")
        return RoadGraph(nodes)

    def edges(self):
        for n in self.nodes.values():
            for l in n.links:
                yield n.path, l

    def nearest_edge(self, p):
        """The link (a, b) whose segment is nearest to p, either way round."""
        best = None
        for a, b in self.edges():
            _, _, d = project_segment(p, self.nodes[a].pos, self.nodes[b].pos)
            if best is None or d < best[0] - 1e-6:
                best = (d, a, b)
        if best is None:
            raise AutopilotError("the road graph has no links")
        return best[1], best[2]

    def with_point(self, name, p):
        """A copy with a node at p's projection onto the nearest link, splitting it."""
        nodes = {k: Node(v.path, v.pos, v.lane_width, list(v.links)) for k, v in self.nodes.items()}
        g = RoadGraph(nodes)
        a, b = g.nearest_edge(p)
        _, q, _ = project_segment(p, nodes[a].pos, nodes[b].pos)
        new = Node(name, q, nodes[a].lane_width, [])
        for u, v in ((a, b), (b, a)):
            if v in nodes[u].links:
                nodes[u].links = [new.path if x == v else x for x in nodes[u].links]
                new.links.append(v)
        nodes[name] = new
        return g


# Route costs in metres: a turn-around is worth a long detour, a corner a short one.
U_TURN_COST = 80.0
CORNER_COST = 8.0


def plan_route(graph: RoadGraph, start, heading, target, arrive_heading=None, any_side=False):
    """The shortest way (A*) from a pose to a target on the graph.

    Returns the (name, Node) pairs passed in order, with a turn-around
    marked as the string "U" after the node it happens at. The vehicle starts in the
    direction it faces (turning round costs U_TURN_COST); it arrives facing
    arrive_heading when one is given (a mission point's way in), else with the
    target on its right-hand side unless the target lies on the centre line
    or any_side is set (a turn into a bay across the road, from either way).
    """
    g = graph.with_point("@start", start).with_point("@target", target)
    S, G = g.nodes["@start"], g.nodes["@target"]
    fwd = heading_dir(heading)
    behind = None  # the neighbour behind the vehicle: driving there means turning round
    best = 0.3
    for n in S.links:
        c = dot(fwd, unit(sub(g.nodes[n].pos, S.pos)))
        if -c > best:
            best, behind = -c, n
    # The side the target lies on fixes the direction to arrive in: with the
    # target off the centre line, it must be on the vehicle's right.
    off_centre = dist(target, G.pos) > 0.75

    def arrival_ok(prev):
        d = unit(sub(G.pos, g.nodes[prev].pos))
        if arrive_heading is not None:
            return dot(d, heading_dir(arrive_heading)) > 0.3
        return any_side or not off_centre or dot(sub(target, G.pos), right_of(d)) > 0

    def h(n):
        return dist(g.nodes[n].pos, G.pos)

    start_state = ("@start", behind)
    open_ = [(h("@start"), 0.0, start_state)]
    came = {start_state: None}
    cost = {start_state: 0.0}
    goal_state = None
    while open_:
        _, c, state = heapq.heappop(open_)
        if c > cost.get(state, math.inf) + 1e-9:
            continue
        node, prev = state
        if node == "@target" and (prev is None or arrival_ok(prev)):
            goal_state = state
            break
        here = g.nodes[node]
        for nxt in here.links:
            step = dist(here.pos, g.nodes[nxt].pos)
            if nxt == prev:
                step += U_TURN_COST
            elif prev is not None:
                d0 = unit(sub(here.pos, g.nodes[prev].pos))
                d1 = unit(sub(g.nodes[nxt].pos, here.pos))
                if dot(d0, d1) < 0.7:
                    step += CORNER_COST
            ns = (nxt, node)
            nc = c + step
            if nc < cost.get(ns, math.inf) - 1e-9:
                cost[ns] = nc
                came[ns] = state
                heapq.heappush(open_, (nc + h(nxt), nc, ns))
    if goal_state is None:
        raise DriveFailed(f"no road leads to ({target[0]:.1f}, {target[1]:.1f}) from the vehicle")
    states = []
    s = goal_state
    while s is not None:
        states.append(s)
        s = came[s]
    states.reverse()
    route = []
    for i, (node, prev) in enumerate(states):
        route.append((node, g.nodes[node]))
        if prev is not None and i + 1 < len(states) and states[i + 1][0] == prev:
            route.append("U")
    return route


def lane_points(nodes):
    """The right-hand lane along centre-line nodes: each stretch moved right by
    half its lane width, joined where the moved lines cross."""
    pts = []
    offs = []
    for a, b in zip(nodes, nodes[1:]):
        d = unit(sub(b.pos, a.pos))
        offs.append((d, mul(right_of(d), a.lane_width / 2)))
    pts.append(add(nodes[0].pos, offs[0][1]))
    for k in range(1, len(nodes) - 1):
        (d0, o0), (d1, o1) = offs[k - 1], offs[k]
        p0 = add(nodes[k].pos, o0)
        p1 = add(nodes[k].pos, o1)
        den = cross(d0, d1)
        if abs(den) < 0.1:
            pts.append(p1)
            continue
        t = cross(sub(p1, p0), d1) / den
        pts.append(add(p0, mul(d0, t)))
    pts.append(add(nodes[-1].pos, offs[-1][1]))
    return pts


def round_corners(pts, radius, spacing=1.5):
    """Each corner replaced by an arc of radius (less where the stretches
    beside it are short), so the path is one a vehicle can follow."""
    pts = [p for i, p in enumerate(pts) if i == 0 or dist(p, pts[i - 1]) > 0.05]
    out = [pts[0]]
    for k in range(1, len(pts) - 1):
        a, b, c = out[-1], pts[k], pts[k + 1]
        d0, d1 = unit(sub(b, a)), unit(sub(c, b))
        turn = math.atan2(cross(d0, d1), dot(d0, d1))
        if abs(turn) < math.radians(8):
            out.append(b)
            continue
        tangent = min(radius * math.tan(abs(turn) / 2), 0.48 * dist(a, b), 0.48 * dist(b, c))
        r = tangent / math.tan(abs(turn) / 2)
        p0 = sub(b, mul(d0, tangent))
        # The arc's centre lies to the side the path turns to.
        side = right_of(d0) if turn < 0 else mul(right_of(d0), -1)
        centre = add(p0, mul(side, r))
        n = max(2, int(abs(turn) * r / spacing) + 1)
        a0 = math.atan2(p0[1] - centre[1], p0[0] - centre[0])
        sweep = turn
        for i in range(n + 1):
            t = a0 + sweep * i / n
            out.append((centre[0] + r * math.cos(t), centre[1] + r * math.sin(t)))
    out.append(pts[-1])
    return out


@dataclass
class Leg:
    kind: str  # "drive" or "turn"
    path: Polyline | None = None
    end_kmh: float = 0.0  # speed to pass the end at; 0 stops there
    heading: float = 0.0  # for a turn: the heading to end up with


def route_legs(route, target, end_kmh=0.0, radius=12.0, then=()):
    """Drive and turn-around legs for a planned route, the last ending at
    target and going on through the points of then."""
    legs = []
    chunks = [[]]
    for r in route:
        if r == "U":
            chunks.append([chunks[-1][-1]])
        else:
            chunks[-1].append(r[1])
    for i, nodes in enumerate(chunks):
        last = i == len(chunks) - 1
        if len(nodes) >= 2:
            pts = lane_points(nodes)
            if last:
                # End at the target itself, easing off the lane towards it.
                end = pts[-1]
                off = dist(end, target)
                if off > 0.5:
                    u = unit(sub(pts[-1], pts[-2]))
                    back = min(3.0 * off, 0.5 * dist(pts[-1], pts[-2]))
                    pts[-1] = sub(end, mul(u, back))
                pts.append(target)
                pts += list(then)
            try:
                legs.append(Leg("drive", Polyline(round_corners(pts, radius)), end_kmh if last else 0.0))
            except ValueError:
                pass
        elif last and nodes:
            try:
                legs.append(Leg("drive", Polyline(round_corners([nodes[0].pos, target, *then], radius)), end_kmh))
            except ValueError:
                pass
        if not last:
            nxt = chunks[i + 1]
            ahead = nxt[1].pos if len(nxt) > 1 else target
            legs.append(Leg("turn", heading=dir_heading(sub(ahead, nxt[0].pos))))
    return legs


# ---- driving -------------------------------------------------------------------------


@dataclass
class Pose:
    pos: tuple
    heading: float
    kmh: float  # signed: negative backwards
    time: float  # game seconds
    held: bool = False  # a mission holds the vehicle (its body is kinematic)


class Driver:
    """Drives the player's vehicle with `drive`, deciding every few frames."""

    cruise_kmh = 35.0
    corner_kmh = 10.0  # the slowest a bend is taken
    lateral_accel = 1.6  # m/s² in bends
    decel = 2.0  # m/s² planned for slowing down
    stop_radius = 1.5  # m: how close a stop must end
    stuck_seconds = 2.5
    hold_wait = 150.0  # real seconds a mission may hold the vehicle
    outcome_every = 2.0  # real seconds between two looks at the level's outcome panels

    def __init__(self, game: Game, graph: RoadGraph | None, log=None):
        self.game = game
        self.graph = graph
        self.log = log or (lambda msg: None)
        self.car = None
        self.preset = PRESETS["bus"]
        self.game_time = 0.0
        self.real_time = 0.0
        self.recoveries = 0
        # A hold ends the drive to a mission point (the point took the
        # vehicle); otherwise the driver waits it out, as a player would.
        self.hold_ends = False
        self.slow_zones = []  # (centre, radius m, km/h): gates that open as the vehicle nears them
        self.fail_zones = []  # corners of boxes that fail the level when touched
        self.style = {}  # the way of driving this attempt (STYLES)
        self.watch_outcome = False  # stop at once when the level ends mid-drive
        self.outcome = None
        self._outcome_at = 0.0
        self.lowest_countdown = None  # the least the countdown showed while watched

    # -- the vehicle
    def find_car(self):
        kit = self.game.request("kit")
        players = self.game.request("find", tag="Player")["objects"]
        paths = [o["path"] for o in players]
        if kit.get("has_car") and kit.get("car") in paths:
            self.car = kit["car"]
        elif paths:
            self.car = paths[0]
        else:
            raise AutopilotError("no active object tagged Player")
        preset = self.game.try_request("get", path=self.car, component="CarController", field="preset")
        if preset.get("ok") and str(preset.get("value")).lower() in PRESETS:
            self.preset = PRESETS[str(preset["value"]).lower()]
        self.preset = self.fitted(self.preset)
        return self.car

    def fitted(self, base):
        """The preset with the vehicle's own overrides (0 keeps the preset's
        value): its axles either side of its centre, steering and size."""
        p = dict(base)

        def field(name):
            got = self.game.try_request("get", path=self.car, component="CarController", field=name)
            return got.get("value") if got.get("ok") else None

        wb = field("wheelbase")
        if isinstance(wb, (int, float)) and wb > 0:
            p["wheelbase"], p["rear"] = float(wb), float(wb) / 2
        steer = field("maxSteerAngle")
        if isinstance(steer, (int, float)) and steer > 0:
            ratio = p["steer_top"] / p["steer"]
            p["steer"] = math.radians(steer)
            p["steer_top"] = p["steer"] * ratio
        top = field("topSpeed")
        if isinstance(top, (int, float)) and top > 0:
            p["top"] = float(top)
        size = field("chassisSize")
        if isinstance(size, list) and len(size) == 3:
            w, _, l = (float(v) for v in size)
            p["footprint"] = (w if w > 0 else p["footprint"][0], l if l > 0 else p["footprint"][1])
        return p

    def pose(self) -> Pose:
        o = self.game.request("find", path=self.car)
        if not o.get("active"):
            # The outcome panels take the vehicle off.
            if self.look():
                raise LevelOver(f"the level {'is won' if self.outcome == 'won' else 'failed'}")
            raise DriveFailed(f"the vehicle {self.car} is no longer active")
        kit = self.game.request("kit")
        p = o["position"]
        return Pose((p[0], p[2]), o["euler_angles"][1], kit.get("speed_kmh", 0.0), self.game_time,
                    bool(kit.get("held")))

    def send(self, throttle=0.0, brake=0.0, steer=0.0, handbrake=False):
        self.game.request("drive", throttle=round(max(-1.0, min(1.0, throttle)), 4),
                          brake=round(max(0.0, min(1.0, brake)), 4), steer=round(max(-1.0, min(1.0, steer)), 4),
                          handbrake=handbrake)

    def tick(self, frames=FRAMES_PER_DECISION):
        got = self.game.step(frames)
        self.game_time, self.real_time = got["game_time"], got["real_time"]
        if self.watch_outcome and self.real_time - self._outcome_at >= self.outcome_every:
            self._outcome_at = self.real_time
            self.look()
            if self.outcome:
                raise LevelOver(f"the level {'is won' if self.outcome == 'won' else 'failed'}")

    def look(self):
        """Reads the outcome panels and the countdown."""
        self.outcome = outcome(self.game)
        left = countdown(self.game)
        if left is not None and self.outcome is None:
            self.lowest_countdown = left if self.lowest_countdown is None else min(self.lowest_countdown, left)
        return self.outcome

    def wait_while_held(self, what="the vehicle"):
        """Stands while a mission holds the vehicle (characters walking, a
        hand-over); returns once it is free or the level has ended."""
        self.send(brake=1.0)
        start = self.real_time
        while self.pose().held:
            if self.look():
                return
            if self.real_time - start > self.hold_wait:
                raise DriveFailed(f"{what} stayed held for {self.hold_wait:.0f} seconds")
            self.tick(30)

    def release(self):
        self.game.request("drive", release=True)

    def turn_radius(self):
        """m: a little wider than the tightest circle the vehicle drives."""
        p = self.preset
        return 1.15 * p["wheelbase"] / math.tan(p["steer"])

    # -- steering
    def steer_for(self, pose: Pose, aim, reverse=False):
        """Pure pursuit: the steering that puts the rear axle on an arc through aim."""
        p = self.preset
        fwd = heading_dir(pose.heading)
        rear = sub(pose.pos, mul(fwd, p["rear"]))
        to = sub(aim, rear)
        ld = max(length(to), 1.0)
        along = fwd if not reverse else mul(fwd, -1)
        alpha = math.atan2(dot(to, right_of(along)), dot(to, along))
        delta = math.atan(2.0 * p["wheelbase"] * math.sin(alpha) / ld)
        frac = min(abs(pose.kmh) / p["top"], 1.0)
        limit = p["steer"] + (p["steer_top"] - p["steer"]) * frac
        s = delta / limit
        return -s if reverse else s

    def speed_control(self, pose: Pose, want_kmh):
        """Throttle and brake towards a wanted forward speed."""
        err = want_kmh - pose.kmh
        if want_kmh <= 0.05:
            return 0.0, 1.0 if pose.kmh > 0.3 else 0.6
        if err > 0.5:
            return min(1.0, 0.25 + 0.12 * err), 0.0
        if err < -1.0:
            return 0.0, min(1.0, 0.05 + 0.12 * -err)
        return 0.1, 0.0

    # -- traffic
    TRAFFIC_RESCAN = 2.0  # game seconds between looks at every traffic car
    TRAFFIC_NEAR = 45.0  # m: the cars watched closely until the next look
    TRAFFIC_NUDGE_KMH = 10.0  # the speed it closes up on a car at

    def traffic_kmh(self, pose: Pose):
        """The speed that keeps the vehicle off the traffic car ahead of it
        (none: no limit). Traffic halts at red lights and does not give way,
        so the vehicle slows behind a car in its way and closes up at walking
        pace rather than ramming it: a car the vehicle touches stands and
        blows up 0.7 s later, and the way is clear."""
        now = self.game_time
        if getattr(self, "_traffic_paths", None) is None:
            found = self.game.request("find", component="moving_car")["objects"]
            self._traffic_paths = [o["path"] for o in found]
            self._traffic_near, self._traffic_scan = [], -1e9
        if not self._traffic_paths:
            return None
        rescan = now - self._traffic_scan >= self.TRAFFIC_RESCAN
        watch = self._traffic_paths if rescan else self._traffic_near
        near, limit = [], None
        h = math.radians(pose.heading)
        fwd, right = (math.sin(h), math.cos(h)), (math.cos(h), -math.sin(h))
        v = abs(pose.kmh) / 3.6
        half = self.preset.get("length", 12.0) / 2 if isinstance(self.preset, dict) else 6.0
        reach = half + 4.0 + v * v / (2 * 3.0) + v * 0.6
        for path in watch:
            o = self.game.try_request("find", path=path)
            if not o or not o.get("active"):
                if rescan and o:
                    near.append(path)  # may come back
                continue
            p = o["position"]
            rel = (p[0] - pose.pos[0], p[2] - pose.pos[1])
            d = math.hypot(*rel)
            if d < self.TRAFFIC_NEAR:
                near.append(path)
            f = rel[0] * fwd[0] + rel[1] * fwd[1]
            side = rel[0] * right[0] + rel[1] * right[1]
            if 0.0 < f < reach and abs(side) < 3.4:
                # close up slowly and nudge a standing car: touched, it is
                # gone in 0.7 s, and the vehicle goes on. One driving the same
                # way (6 to 13 m/s) is left to the speed plan: the vehicle
                # catches it up gently, if at all.
                if abs(angle_diff(o["euler_angles"][1], pose.heading)) < 30 and self.traffic_moving():
                    continue
                gap = f - half - 3.0
                kmh = max(self.TRAFFIC_NUDGE_KMH, 3.6 * math.sqrt(2 * 3.0 * max(gap - 2.5, 0.0)))
                limit = kmh if limit is None else min(limit, kmh)
        if rescan:
            self._traffic_near, self._traffic_scan = near, now
        return limit

    def traffic_moving(self):
        """Whether the traffic drives (it halts all together at a red light)."""
        got = self.game.try_request("statics")
        return bool(got and got.get("statics", {}).get("moving_car", {}).get("stop_moving"))

    def zone_limits(self, path: Polyline):
        """(arc length, m/s) along path for each slow zone it passes through."""
        out = []
        for centre, radius, kmh in self.slow_zones:
            near = [(dist(p, centre), k) for k, p in enumerate(path.pts)]
            d, k = min(near)
            if d > radius:
                continue
            at = path.s[k]
            for x in range(int(-radius), int(radius / 3) + 1, 3):
                out.append((max(0.0, at + x), kmh / 3.6))
        return out

    def allowed_kmh(self, path: Polyline, s, end_kmh, limit=None, zones=()):
        """The fastest speed from which every bend and the end can still be met."""
        v = (limit or self.cruise_kmh) / 3.6
        limits = getattr(path, "_limits", None)
        if limits is None:
            limits = path._limits = path.corner_limits(self.lateral_accel, self.corner_kmh / 3.6)
        for at, c in [*limits, *zones]:
            if at < s - 1.0:
                continue
            v = min(v, math.sqrt(c * c + 2 * self.decel * max(at - s, 0.0)))
        left = path.length - s
        v = min(v, math.sqrt((end_kmh / 3.6) ** 2 + 2 * self.decel * max(left - 0.6, 0.0)))
        return v * 3.6

    # -- legs
    def follow(self, path: Polyline, end_kmh=0.0, limit=None, timeout=240.0, reverse=False):
        """Drives along path; stops at its end (end_kmh 0) or passes it at end_kmh."""
        start = self.game_time
        seg = 0
        slow_since = None
        stopped_for = 0
        pp = self.preset
        zones = self.zone_limits(path)
        while True:
            pose = self.pose()
            if pose.held:
                if self.hold_ends:
                    return pose
                self.log(f"held at ({pose.pos[0]:.1f}, {pose.pos[1]:.1f}): waiting")
                self.wait_while_held()
                start = self.game_time
                continue
            s, seg, side = path.project(pose.pos, seg)
            left = path.length - s
            if end_kmh > 0 and left < 1.0:
                return pose
            if end_kmh <= 0 and abs(left) < 0.6 * self.stop_radius and abs(pose.kmh) < 0.5:
                stopped_for += 1
                if stopped_for >= 2:
                    return pose
            else:
                stopped_for = 0
            if abs(side) > 12.0:
                raise DriveFailed(f"left the route by {abs(side):.1f} m at ({pose.pos[0]:.1f}, {pose.pos[1]:.1f})")
            if self.game_time - start > timeout:
                raise DriveFailed(f"no arrival within {timeout:.0f} game seconds ({left:.1f} m short)")
            speed = abs(pose.kmh)
            ld = max(4.0, pp["wheelbase"] * 0.7 + 0.6 * speed / 3.6) if not reverse else 5.0
            aim = path.point_at(s + ld if not reverse else s + ld)
            steer = self.steer_for(pose, aim, reverse)
            if reverse:
                want = min(6.0, max(1.5, 3.6 * math.sqrt(2 * 1.0 * max(left - 0.3, 0))))
                if left < 0.3:
                    self.send(brake=1.0, steer=steer)
                else:
                    err = want + pose.kmh  # backwards speed is negative
                    self.send(throttle=-min(1.0, 0.3 + 0.1 * max(err, 0)) if err > 0.5 else 0.0,
                              brake=0.0 if err > -2 else 0.5, steer=steer)
            else:
                if left < -0.6 * self.stop_radius and end_kmh <= 0:
                    # Overshot: back up to the point on the line.
                    self.stop()
                    self.follow(Polyline([path.point_at(path.length + 8.0), path.pts[-1]]), reverse=True,
                                timeout=30.0)
                    continue
                want = self.allowed_kmh(path, s, end_kmh, limit, zones)
                if end_kmh <= 0 and left < 0.5:
                    want = 0.0
                ahead = self.traffic_kmh(pose)
                if ahead is not None:
                    want = min(want, ahead)
                    slow_since = None  # waiting for traffic is not being stuck
                throttle, brake = self.speed_control(pose, want)
                self.send(throttle, brake, steer)
                # Stuck: pushing but not moving.
                if throttle > 0.4 and speed < 1.0:
                    slow_since = slow_since if slow_since is not None else self.game_time
                    if self.game_time - slow_since > self.stuck_seconds:
                        self.unstick(steer)
                        slow_since = None
                        seg = 0
                else:
                    slow_since = None
            self.tick()

    def stop(self, timeout=15.0):
        start = self.game_time
        while True:
            pose = self.pose()
            if abs(pose.kmh) < 0.3:
                return pose
            if self.game_time - start > timeout:
                raise DriveFailed("the vehicle does not come to a stop")
            self.send(brake=1.0)
            self.tick()

    def unstick(self, steer):
        """Backs off with the wheels turned the other way, then lets the caller retry."""
        self.recoveries += 1
        if self.recoveries > 4:
            pose = self.pose()
            raise DriveFailed(f"stuck at ({pose.pos[0]:.1f}, {pose.pos[1]:.1f}) after 4 attempts to back off")
        p = self.pose()
        self.log(f"stuck at ({p.pos[0]:.1f}, {p.pos[1]:.1f}) heading {p.heading:.0f}: backing off (attempt {self.recoveries})")
        start = self.game_time
        while self.game_time - start < 2.0:
            self.send(throttle=-0.7, steer=-steer)
            self.tick()
        self.stop()

    def turn_around(self, heading, timeout=90.0):
        """A turn in several moves: forward on full lock, back on the other lock,
        until the vehicle faces heading."""
        start = self.game_time
        forward = True
        while True:
            pose = self.stop()
            err = angle_diff(heading, pose.heading)
            if abs(err) < 25.0 or pose.held and self.hold_ends:
                return pose
            if self.game_time - start > timeout:
                raise DriveFailed(f"could not turn round at ({pose.pos[0]:.1f}, {pose.pos[1]:.1f})")
            lock = 1.0 if err > 0 else -1.0  # positive steers right, towards a larger heading
            origin = pose.pos
            leg_start = self.game_time
            while True:
                self.tick()
                pose = self.pose()
                err = angle_diff(heading, pose.heading)
                if abs(err) < 20.0 or dist(pose.pos, origin) > (9.0 if forward else 7.0) \
                        or self.game_time - leg_start > 12.0:
                    break
                if forward:
                    throttle, brake = self.speed_control(pose, 7.0)
                    self.send(throttle, brake, lock)
                else:
                    err_v = 5.0 + pose.kmh
                    self.send(throttle=-0.6 if err_v > 0.5 else 0.0, steer=-lock)
            forward = not forward

    def drive_to(self, target, end_kmh=0.0, limit=None, then=(), arrive_heading=None, any_side=False):
        """Plans on the road graph and drives to target, then on through the
        points of then (off the road, say); stops at the last unless end_kmh."""
        final = then[-1] if then else target
        for attempt in range(3):
            pose = self.pose()
            if not then and dist(pose.pos, target) < 0.5 or pose.held and self.hold_ends:
                return pose  # already there
            if self.graph is None:
                # Off the roads: straight at it, turning round first if it lies behind.
                bearing = dir_heading(sub(target, pose.pos))
                legs = [Leg("turn", heading=bearing)] if abs(angle_diff(bearing, pose.heading)) > 110 else []
                legs.append(Leg("drive", Polyline(round_corners([pose.pos, target, *then], self.turn_radius())),
                                end_kmh))
            else:
                route = plan_route(self.graph, pose.pos, pose.heading, target, arrive_heading, any_side)
                legs = route_legs(route, target, end_kmh, self.turn_radius(), then)
            try:
                for leg in legs:
                    if leg.kind == "turn":
                        self.turn_around(leg.heading)
                    else:
                        pose = self.follow(self.join(leg.path), leg.end_kmh, limit)
                        if pose.held and self.hold_ends:
                            return pose
                return self.pose()
            except LevelOver:
                raise
            except DriveFailed as e:
                if attempt == 2 or "stuck" in str(e) or "no road" in str(e):
                    raise
                self.log(f"re-planning to ({final[0]:.1f}, {final[1]:.1f}): {e}")
                self.stop()
        raise DriveFailed("unreachable")

    def join(self, path: Polyline):
        """The path from where the vehicle stands: from its position onto the
        first point ahead of it, so a vehicle beside the road (after a
        turn-around, or starting on the grass) drives onto it."""
        pose = self.pose()
        fwd = heading_dir(pose.heading)
        for k, p in enumerate(path.pts):
            if dot(sub(p, pose.pos), fwd) > 4.0:
                if k == 0 and dist(p, pose.pos) < 6.0:
                    return path
                try:
                    return Polyline(round_corners([pose.pos, *path.pts[k:]], self.turn_radius()))
                except ValueError:
                    return path
        return path

    def back_up(self, along, distance):
        """Reverses distance metres along the line the vehicle is on, facing along."""
        pose = self.stop()
        f = heading_dir(along)
        self.follow(Polyline([pose.pos, sub(pose.pos, mul(f, distance))]), 0.0, reverse=True, timeout=40.0)
        return self.stop()

    def creep(self, heading, distance, kmh=5.0):
        """Edges forward along heading until a mission holds the vehicle (or
        distance is driven); the pose at the end."""
        pose = self.stop()
        if pose.held:
            return pose
        return self.follow(Polyline([pose.pos, add(pose.pos, mul(heading_dir(heading), distance))]), 0.0, limit=kmh,
                           timeout=30.0)

    def stop_at(self, target, attempts=3, heading=None, hold=False):
        """Stops with the vehicle's origin within stop_radius of target; when it
        ends beside it, backs up and comes in again on a straight line. With
        hold, the stop is where a mission point takes the vehicle: arriving
        facing heading, edging on until the point holds it."""
        self.hold_ends = hold
        try:
            return self._stop_at(target, attempts, heading, hold)
        finally:
            self.hold_ends = False

    def taken(self, since):
        """Whether a mission point took the vehicle since `since` (the game
        time and the countdown then): a hold may be too short to see (a
        luggage drop whose porter stands in the boarding trigger already
        frees the vehicle the next frame), but its bonus shows on the
        countdown."""
        t0, c0 = since
        now = countdown(self.game)
        return c0 is not None and now is not None and now > c0 - (self.game_time - t0) + 10.0

    def _stop_at(self, target, attempts, heading, hold):
        since = (self.game_time, countdown(self.game) if hold else None)
        self.drive_to(target, arrive_heading=heading)
        for attempt in range(attempts):
            pose = self.stop()
            if hold and not pose.held and self.taken(since):
                return pose
            if hold and not pose.held and heading is not None:
                # Short of the post: on towards it, a little past the mark.
                if dot(sub(target, pose.pos), heading_dir(heading)) > -1.0:
                    pose = self.creep(heading, max(0.0, dot(sub(target, pose.pos), heading_dir(heading))) + 3.0)
                    if not pose.held and self.taken(since):
                        return pose
            d = dist(pose.pos, target)
            if pose.held if hold else d <= self.stop_radius:
                return pose
            self.log(f"stopped {d:.1f} m from the point: backing up for another go")
            to = unit(sub(target, pose.pos))
            along = heading if heading is not None else (
                pose.heading if dot(to, heading_dir(pose.heading)) > -0.5 else dir_heading(to))
            self.back_up(along, 8.0 + self.preset["footprint"][1] / 2)
            start = self.pose().pos
            if dist(start, target) > 0.5:
                self.follow(Polyline([start, target]), 0.0, limit=12.0)
        pose = self.stop()
        if hold and pose.held:
            return pose
        what = "the point never took the vehicle: " if hold else ""
        raise DriveFailed(f"{what}stopped {dist(pose.pos, target):.1f} m from ({target[0]:.1f}, {target[1]:.1f})")

    def bay_approach(self, bay: "Bay", near=False):
        """The point to turn into the bay from: where the bay's axis, followed
        back from its mouth, meets the far lane of the first road it crosses
        (the widest turn); without a road within 40 m, a point straight out."""
        f = heading_dir(bay.heading)
        mouth = sub(bay.centre, mul(f, bay.length / 2))
        if self.graph is not None:
            best = None
            for i in range(0, 81):
                p = sub(mouth, mul(f, i * 0.5))
                a, b = self.graph.nearest_edge(p)
                na, nb = self.graph.nodes[a], self.graph.nodes[b]
                _, _, d = project_segment(p, na.pos, nb.pos)
                if d <= na.lane_width:
                    if best is None or d < best[0]:
                        best = (d, i * 0.5, na.lane_width)
                    elif d > best[0] + 0.5:
                        break  # past the centre line
                elif best is not None:
                    break
            if best is not None:
                return sub(mouth, mul(f, best[1] + best[2] / 2))
        # Off the roads (a bay along the kerb): from straight out, or with
        # near, from just short of the mouth (the lane leads there).
        return sub(mouth, mul(f, (1.0 if near else 8.0) + self.preset["footprint"][1] / 2))

    def park(self, bay: "Bay", attempts=4, target=None, hold=False):
        """Into a bay facing its heading: along the road to where its axis
        crosses, turning in there; backs out along the axis and goes again
        while the vehicle ends crooked or outside. The vehicle's centre goes
        to target (the bay's centre by default); with hold, the bay is a
        mission's, which takes the vehicle once it is in: that is the end."""
        self.hold_ends = hold
        try:
            return self._park(bay, attempts, target or bay.centre, hold)
        finally:
            self.hold_ends = False

    def park_in(self, bay, target, attempts=4):
        """Into a mission's bay, whose trigger takes the vehicle once it is
        in: lined up on the bay's axis before the mouth, then straight in
        slowly, so the sides (cones, barriers that fail the level) stay clear.
        Already behind the mouth and facing it (a parallel bay along the
        lane), it joins the axis on the way."""
        f = heading_dir(bay.heading)
        r = right_of(f)
        half = self.preset["footprint"][1] / 2
        mouth = -bay.length / 2
        tol = max(0.2, (bay.width - self.preset["footprint"][0]) / 2)
        beyond = add(target, mul(f, 2.0))

        def axis(along):
            return add(bay.centre, mul(f, along))

        def where(pose):
            rel = sub(pose.pos, bay.centre)
            return dot(rel, f), dot(rel, r), angle_diff(bay.heading, pose.heading)

        self.hold_ends = True
        try:
            pose = self.pose()
            along, lat, err = where(pose)
            if mouth - 25.0 < along + half < mouth and abs(err) < 35 and abs(lat) < 8:
                join = min(along + max(10.0, 3.0 * abs(lat)), dot(sub(target, bay.centre), f))
                pose = self.follow(Polyline([pose.pos, axis(join), beyond]), 0.0, limit=8.0)
                if pose.held:
                    return pose
            # The stage: the front just short of the first fail zone beside or
            # ahead of the bay's axis; without one, the target itself.
            goal = dot(sub(target, bay.centre), f)
            stage = goal
            for corners in self.fail_zones:
                rel = [(dot(sub(c, bay.centre), f), dot(sub(c, bay.centre), r)) for c in corners]
                if min(a for a, _ in rel) > mouth - 1.0 and min(abs(l) for _, l in rel) < bay.width / 2 + 1.5 \
                        and min(a for a, _ in rel) < goal + half + 2.0:
                    stage = min(stage, min(a for a, _ in rel) - half - 0.8)
            wide = self.style.get("bay_from_either_way", False)
            approach = self.bay_approach(bay, near=wide)
            furthest = None  # how far back along the axis a retry may reverse
            if self.style.get("swing", False) \
                    and dot(sub(approach, bay.centre), f) > stage - 2.0 * half - self.turn_radius():
                # The lane lies too close to the mouth to turn in from it: pass
                # the bay, stop, and back round onto the axis further out.
                pose, furthest = self.swing_onto_axis(bay, approach, wide)
            else:
                pose = self.drive_to(approach, end_kmh=0.0, limit=25.0, then=[axis(stage)], any_side=wide)
            for attempt in range(attempts):
                if pose.held:
                    return pose
                pose = self.stop()
                along, lat, err = where(pose)
                if stage >= goal or abs(lat) <= tol and abs(err) <= 4.0:
                    pose = self.follow(Polyline([pose.pos, axis(along + 4.0), beyond]), 0.0, limit=8.0,
                                       timeout=60.0)
                    if pose.held:
                        return pose
                    pose = self.stop()
                    along, lat, err = where(pose)
                self.log(f"lining up for the bay (attempt {attempt + 1}): {lat:+.2f} m, {err:+.1f} degrees off")
                # Straight back along the axis, then in again: reversing onto the line lines the vehicle up.
                back = min(along, stage) - 14.0
                if furthest is not None:
                    back = max(back, furthest)
                pose = self.follow(Polyline([pose.pos, axis(back)]), 0.0, reverse=True, timeout=40.0)
                if pose.held:
                    return pose
                pose = self.stop()
                along, _, _ = where(pose)
                pose = self.follow(Polyline([pose.pos, axis(along + 7.0), axis(stage)]), 0.0, limit=9.0,
                                   timeout=60.0)
            pose = self.stop()
            if pose.held:
                return pose
            raise DriveFailed(f"could not park in the bay at ({bay.centre[0]:.1f}, {bay.centre[1]:.1f}): "
                              "the bay did not take the vehicle")
        finally:
            self.hold_ends = False

    def swing_onto_axis(self, bay, lane_point, the_other_way=False):
        """Along the far lane past the bay, then backing round on full lock
        until the vehicle faces the bay: it stands on the bay's axis a turning
        circle further out than the lane, the way a driver takes a tight bay
        off a narrow aisle. Returns the pose and how far along the axis (from
        the bay's centre) it stands."""
        f = heading_dir(bay.heading)
        d = right_of(f)  # along the far lane, the bay behind on the left
        if the_other_way:
            d = mul(d, -1.0)
        p = self.preset
        lock = p["wheelbase"] / math.tan(p["steer"])  # the rear axle's circle on full lock
        # Backing round a quarter circle moves the rear axle a radius back
        # along the lane; the centre then stands its own distance ahead of it.
        past = add(lane_point, mul(d, lock + p["rear"]))
        before = sub(lane_point, mul(d, self.turn_radius()))
        pose = self.drive_to(before, end_kmh=8.0, limit=20.0, arrive_heading=dir_heading(d),
                             any_side=the_other_way)
        self.follow(Polyline([pose.pos, before, past]), 0.0, limit=10.0)
        pose = self.stop()
        self.log(f"swinging onto the bay's axis from ({pose.pos[0]:.1f}, {pose.pos[1]:.1f}) heading {pose.heading:.0f}")
        start = self.game_time
        while not pose.held and self.game_time - start < 30.0:
            err = angle_diff(bay.heading, pose.heading)
            if abs(err) < 2.0:
                break
            # Backing with the wheels turned right swings the nose left (the heading falls).
            steer = -1.0 if err > 0 else 1.0
            if abs(err) < 10.0:
                steer *= abs(err) / 10.0
            want = -3.0 if abs(err) < 15.0 else -5.0
            if pose.kmh > want:
                self.send(throttle=-0.45, steer=steer)
            else:
                self.send(brake=0.4, steer=steer)
            self.tick()
            pose = self.pose()
        if not pose.held:
            pose = self.stop()
        return pose, dot(sub(pose.pos, bay.centre), f)

    def _park(self, bay, attempts, target, hold):
        f = heading_dir(bay.heading)
        fp = self.preset["footprint"]

        def done(pose):
            if hold:
                return pose.held, "the bay did not take the vehicle"
            return bay.holds(pose, fp)

        pose = self.drive_to(self.bay_approach(bay), end_kmh=0.0, limit=25.0, then=[target])
        for attempt in range(attempts):
            pose = self.stop()
            if hold and not pose.held and dot(sub(target, pose.pos), f) > -1.0 \
                    and abs(angle_diff(bay.heading, pose.heading)) < 12.0:
                pose = self.creep(bay.heading, max(0.0, dot(sub(target, pose.pos), f)) + 1.5, kmh=4.0)
            ok, why = done(pose)
            if ok:
                return pose
            self.log(f"parking attempt {attempt + 1}: {why}; backing out along the bay")
            back = sub(bay.centre, mul(f, bay.length / 2 + fp[1] * 0.75))
            self.follow(Polyline([pose.pos, back]), 0.0, reverse=True, timeout=40.0)
            self.stop()
            if dist(self.pose().pos, target) > 0.5:
                self.follow(Polyline([self.pose().pos, target]), 0.0, limit=8.0)
        pose = self.stop()
        ok, why = done(pose)
        if ok:
            return pose
        raise DriveFailed(f"could not park in the bay at ({bay.centre[0]:.1f}, {bay.centre[1]:.1f}): {why}")


@dataclass
class Bay:
    centre: tuple
    width: float
    length: float
    heading: float

    def holds(self, pose: Pose, footprint):
        if abs(pose.kmh) > 0.5:
            return False, f"still moving at {pose.kmh:.1f} km/h"
        err = angle_diff(self.heading, pose.heading)
        if abs(err) > 12.0:
            return False, f"{err:+.0f} degrees off the bay's heading"
        f = heading_dir(self.heading)
        r = right_of(f)
        vf = heading_dir(pose.heading)
        vr = right_of(vf)
        w, l = footprint
        for cx, cz in ((-1, -1), (-1, 1), (1, -1), (1, 1)):
            corner = add(pose.pos, add(mul(vr, cx * w / 2), mul(vf, cz * l / 2)))
            rel = sub(corner, self.centre)
            if abs(dot(rel, r)) > self.width / 2 + 1e-3 or abs(dot(rel, f)) > self.length / 2 + 1e-3:
                return False, f"a corner of the vehicle at ({corner[0]:.1f}, {corner[1]:.1f}) is outside"
        return True, "inside"


# ---- objectives ----------------------------------------------------------------------
# An objective is a dict: {"kind": "stop", "position": [x, y, z]} or
# {"kind": "park", "position": [x, y, z], "size": [width, length], "heading": degrees};
# either may add "wait": game seconds to stand still afterwards, or
# "until_inactive": an object path to wait for (a point the mission hides once reached).


def ground(v, what):
    if not isinstance(v, list) or len(v) not in (2, 3) or not all(isinstance(x, (int, float)) for x in v):
        raise AutopilotError(f"{what}: expected [x, z] or [x, y, z], got {json.dumps(v)}")
    return (float(v[0]), float(v[-1]))


def check_objective(o, where):
    if not isinstance(o, dict):
        raise AutopilotError(f"{where}: an objective is an object, got {json.dumps(o)}")
    kind = o.get("kind")
    if kind not in ("stop", "park"):
        raise AutopilotError(f"{where}: \"kind\" must be \"stop\" or \"park\", got {json.dumps(kind)}")
    ground(o.get("position"), f"{where}.position")
    if kind == "park":
        size = o.get("size")
        if not (isinstance(size, list) and len(size) == 2 and all(isinstance(x, (int, float)) and x > 0 for x in size)):
            raise AutopilotError(f"{where}.size: expected [width, length] in metres, both > 0")
        if not isinstance(o.get("heading"), (int, float)):
            raise AutopilotError(f"{where}.heading: expected degrees")
    return o


def read_targets_file(path):
    """Objectives from a JSON file: a list, or {"objectives": [...]}."""
    try:
        data = json.loads(Path(path).read_text())
    except OSError as e:
        raise AutopilotError(f"{path}: {e.strerror}") from e
    except json.JSONDecodeError as e:
        raise AutopilotError(f"{path}:{e.lineno}: {e.msg}") from e
    items = data.get("objectives") if isinstance(data, dict) else data
    if not isinstance(items, list):
        raise AutopilotError(f"{path}: expected a list of objectives or {{\"objectives\": [...]}}")
    return [check_objective(o, f"{path}: objective {i + 1}") for i, o in enumerate(items)]


# ---- reading the placed level --------------------------------------------------------
# A level is read from the running scene: the object with the LevelHandle,
# its lists of points and direction objects, and for each one where it is,
# which way it faces and where its trigger lies, all through find and get.


def value(game, path, component, fld, default=None):
    got = game.try_request("get", path=path, component=component, field=fld)
    return got["value"] if got.get("ok") else default


def frame(game, path):
    """(ground position, yaw in degrees) of an object."""
    pos = game.request("get", path=path, component="Transform", field="position")["value"]
    rot = game.request("get", path=path, component="Transform", field="rotation")["value"]
    return (pos[0], pos[2]), rot[1]


def to_world(origin, yaw, local):
    """A point of an object's frame (x right, z forward) on the ground."""
    f = heading_dir(yaw)
    return add(origin, add(mul(right_of(f), local[0]), mul(f, local[1])))


def trigger_box(game, path):
    """The object's BoxCollider: (centre x, z in its frame), (size x, z); a
    small box at its origin without one."""
    size = value(game, path, "BoxCollider", "size") or [1.0, 1.0, 1.0]
    centre = value(game, path, "BoxCollider", "center") or [0.0, 0.0, 0.0]
    return (centre[0], centre[2]), (size[0], size[2])


def level_handle(game):
    handles = [o for o in game.request("find", component="LevelHandle")["objects"] if o.get("active")]
    return handles[-1]["path"] if handles else None


def read_level(game):
    """The placed level's objectives, in order: each of the LevelHandle's
    points (pick-up, drop, finish) or, in a level without points, each of its
    direction objects (checkpoints, then the parking bay). Empty without a
    LevelHandle."""
    handle = level_handle(game)
    if handle is None:
        return []
    points = [p for p in value(game, handle, "LevelHandle", "picksanddroppoints", []) if p]
    directions = [d for d in value(game, handle, "LevelHandle", "PointDirection", []) if d]
    out = []
    for p in points:
        role = next((r for r in ("pickup", "dropup", "finish") if value(game, p, "passangercontroller", r)), None)
        if role is None:
            continue
        pos, yaw = frame(game, p)
        centre, size = trigger_box(game, p)
        out.append({"kind": "point", "path": p, "role": {"dropup": "drop"}.get(role, role),
                    "position": list(to_world(pos, yaw, centre)), "heading": yaw, "depth": size[1]})
    if points:
        return out
    for d in directions:
        components = game.request("find", path=d).get("components", [])
        pos, yaw = frame(game, d)
        centre, size = trigger_box(game, d)
        if "pointchecker" in components:
            out.append({"kind": "checkpoint", "path": d, "position": list(to_world(pos, yaw, centre)),
                        "heading": yaw})
        elif "Parklevels" in components:
            # The trigger lies at the bay's deep end (or fills it): the way in
            # is towards it, the mouth at the other end.
            way_in = yaw if centre[1] >= 0 else yaw + 180.0
            along = abs(centre[1])
            out.append({"kind": "bay", "path": d, "position": list(pos), "heading": (way_in + 180) % 360 - 180,
                        "size": [size[0], 2 * along + size[1]], "trigger_along": along, "depth": size[1]})
    return out


def read_fail_zones(game):
    """The corners on the ground of each active fail zone's trigger
    (ParkingLevelEnd): touching one fails the level."""
    out = []
    for o in game.request("find", component="ParkingLevelEnd")["objects"]:
        if o.get("active"):
            pos, yaw = frame(game, o["path"])
            (cx, cz), (sx, sz) = trigger_box(game, o["path"])
            out.append([to_world(pos, yaw, (cx + i * sx / 2, cz + k * sz / 2)) for i in (-1, 1) for k in (-1, 1)])
    return out


def read_gates(game):
    """Gates that open as the vehicle's front nears them: (the trigger's
    centre, its reach) for each active triger2."""
    out = []
    for o in game.request("find", component="triger2")["objects"]:
        if o.get("active"):
            pos, yaw = frame(game, o["path"])
            centre, size = trigger_box(game, o["path"])
            out.append((to_world(pos, yaw, centre), max(size) / 2 + 12.0))
    return out


# Where a level's objectives come from, tried in order when no --targets or
# --stop/--park is given. A reader takes the game (the level loaded and
# started) and returns a list of objectives; add one here to teach the
# autopilot a new kind of level.
SCENE_READERS = [read_level]


def wait_active(driver: Driver, path, timeout=60.0):
    """Waits (standing) until a mission shows the object: the next point
    appears once the previous one is done."""
    start = driver.real_time
    while not driver.game.request("find", path=path).get("active"):
        if driver.look():
            raise LevelOver(f"the level ended before {path} appeared")
        if driver.real_time - start > timeout:
            raise DriveFailed(f"{path} did not appear within {timeout:.0f} seconds")
        driver.send(brake=1.0)
        driver.tick(30)


def front_target(o, driver):
    """Where the vehicle's centre stops so that its front is a little way
    into the objective's trigger (at most 1 m past its near edge)."""
    half = driver.preset["footprint"][1] / 2
    f = heading_dir(o["heading"])
    into = -o["depth"] / 2 + min(o["depth"] / 2, 1.0)
    return add(ground(o["position"], "position"), mul(f, into - half))


def run_level_objective(driver: Driver, o, log):
    """Plays one objective read from the level; returns what was reached."""
    wait_active(driver, o["path"])
    pos = ground(o["position"], "position")
    if o["kind"] == "point":
        log(f"{o['role']} at ({pos[0]:.1f}, {pos[1]:.1f}) heading {o['heading']:.0f}")
        pose = driver.stop_at(front_target(o, driver), heading=o["heading"], hold=True)
        driver.wait_while_held(o["path"])
    elif o["kind"] == "checkpoint":
        log(f"checkpoint at ({pos[0]:.1f}, {pos[1]:.1f}) heading {o['heading']:.0f}")
        # Planned to a point before the arch (an arch on a crossing lies on
        # every road through it), then on through it.
        f = heading_dir(o["heading"])
        pose = driver.drive_to(sub(pos, mul(f, 6.0)), end_kmh=15.0, arrive_heading=o["heading"],
                               then=[pos, add(pos, mul(f, 8.0))])
        if driver.game.request("find", path=o["path"]).get("active"):
            raise DriveFailed(f"drove through {o['path']} but it is still shown")
    else:
        bay = Bay(pos, float(o["size"][0]), float(o["size"][1]), float(o["heading"]))
        f = heading_dir(bay.heading)
        half = driver.preset["footprint"][1] / 2
        target = add(pos, mul(f, o["trigger_along"] - o["depth"] / 2 + min(o["depth"] / 2, 1.0) - half))
        log(f"park at ({pos[0]:.1f}, {pos[1]:.1f}) heading {bay.heading:.0f}")
        pose = driver.park_in(bay, target)
        driver.wait_while_held(o["path"])
    return {"kind": o["kind"] if o["kind"] != "point" else o["role"], "target": [round(pos[0], 2), round(pos[1], 2)],
            "at": [round(pose.pos[0], 2), round(pose.pos[1], 2)], "heading": round(pose.heading, 1),
            "time": round(driver.game_time, 2)}


def parse_numbers(text, n, what):
    try:
        vals = [float(x) for x in text.split(",")]
    except ValueError:
        vals = []
    if len(vals) != n:
        raise AutopilotError(f"{what} '{text}': expected {n} numbers separated by commas")
    return vals


def run_objective(driver: Driver, o, log):
    kind = o["kind"]
    pos = ground(o["position"], "position")
    if kind == "stop":
        log(f"stop at ({pos[0]:.1f}, {pos[1]:.1f})")
        pose = driver.stop_at(pos)
    else:
        bay = Bay(pos, float(o["size"][0]), float(o["size"][1]), float(o["heading"]))
        log(f"park at ({pos[0]:.1f}, {pos[1]:.1f}) heading {bay.heading:.0f}")
        pose = driver.park(bay)
    driver.send(brake=1.0)
    if o.get("wait"):
        end = driver.game_time + float(o["wait"])
        while driver.game_time < end:
            driver.tick()
    if o.get("until_inactive"):
        start = driver.game_time
        while driver.game.request("find", path=o["until_inactive"]).get("active"):
            if driver.game_time - start > 120.0:
                raise DriveFailed(f"{o['until_inactive']} stayed active for 120 game seconds")
            driver.tick(30)
    return {"kind": kind, "target": [round(pos[0], 2), round(pos[1], 2)],
            "at": [round(pose.pos[0], 2), round(pose.pos[1], 2)], "heading": round(pose.heading, 1),
            "time": round(driver.game_time, 2)}


# ---- levels --------------------------------------------------------------------------

# Scene index -> (mode, the store key of its current level), as the menus write them.
SCENE_MODES = {4: (1, "level_no"), 5: (4, "Parking_level"), 6: (3, "snow_level")}
MAIN_MENU = 3


def start_panel_button(game):
    """The active button that starts the level (bound to GameStarter)."""
    buttons = game.request("find", component="Button")["objects"]
    for b in buttons:
        if not b.get("active"):
            continue
        for bind in b.get("bindings", []):
            if bind.get("component") == "GameStarter" and bind.get("operation") in ("callPanelShow", "start_game"):
                return b["path"]
    return None


def countdown(game):
    """Seconds left on the level's countdown, or None without one."""
    for o in game.request("find", component="Timer")["objects"]:
        got = game.try_request("get", path=o["path"], component="Timer", field="StartTime")
        if got.get("ok") and o.get("active"):
            return float(got["value"])
    for o in game.request("find", component="Timer")["objects"]:
        got = game.try_request("get", path=o["path"], component="Timer", field="StartTime")
        if got.get("ok"):
            return float(got["value"])
    return None


def outcome(game):
    """"won", "failed" or None: which of the panel controller's outcome panels shows."""
    for cls in ("ingamegui", "snowingamegui"):
        for o in game.request("find", component=cls)["objects"]:
            for fld, result in (("level_success", "won"), ("fail_panel", "failed")):
                got = game.try_request("get", path=o["path"], component=cls, field=fld)
                if got.get("ok") and got.get("value"):
                    panel = game.try_request("find", path=got["value"])
                    if panel.get("ok") and panel.get("active"):
                        return result
    return None


def levels_in_scene(game):
    """How many levels the scene's GameStarter holds (its Levels table less entry 0)."""
    for o in game.request("find", component="GameStarter")["objects"]:
        got = game.try_request("get", path=o["path"], component="GameStarter", field="Levels")
        if got.get("ok") and isinstance(got["value"], list):
            return len(got["value"]) - 1
    return None


def outcome_line(game):
    """The log line the level's outcome wrote ("... the level is won: ..."), if any."""
    got = game.try_request("log")
    for line in reversed(got.get("lines", [])):
        if "the level is won" in line.get("text", "") or "the level is lost" in line.get("text", ""):
            return line["text"]
    return None


def level_time(game, level):
    for o in game.request("find", component="GameStarter")["objects"]:
        got = game.try_request("get", path=o["path"], component="GameStarter", field="LevelTime")
        if got.get("ok") and isinstance(got["value"], list) and 0 < level < len(got["value"]):
            return got["value"][level]
    return None


# Ways of driving a level, tried in turn (each in a fresh game) until one
# wins: first into bays from the lane that has the bay on its right, then
# turning in from either way round.
STYLES = [{}, {"bay_from_either_way": True}, {"swing": True}]


def play(game: Game, scene: int | None, level: int | None, objectives, log, wait_outcome=20.0, style=None,
         vehicle: int | None = None):
    """Sets up and plays one level (or, without a scene, drives in the running
    one) and returns the result record."""
    result = {"scene": scene, "level": level}
    if vehicle is not None:
        # As the garage's confirm does: the stored choice and the launch's copy of it.
        game.request("store_set", key="gun_no", type="int", value=vehicle)
        game.request("statics_set", **{"class": "GameManger"}, field="gun_no", value=vehicle)
        result["vehicle"] = vehicle
    if scene is not None:
        if scene in SCENE_MODES:
            mode, key = SCENE_MODES[scene]
            game.request("store_set", key="mode", type="int", value=mode)
            game.request("store_set", key=key, type="int", value=level)
        game.request("load", index=scene)
        game.step(2)
        got = game.request("scene")
        if got["index"] != scene:
            raise AutopilotError(f"scene {scene} did not load (the game is in {got['index']} '{got['name']}')")
        result["name"] = got["name"]
        button = start_panel_button(game)
        if button:
            game.request("click", path=button)
            log(f"pressed {button}")
        game.step(2)
    driver = Driver(game, None, log)
    driver.style = style or {}
    try:
        driver.graph = RoadGraph.read(game)
    except AutopilotError as e:
        log(f"{e}: driving straight at targets")
    driver.find_car()
    result["level_time"] = level_time(game, level) if level else None
    result["levels_in_scene"] = levels_in_scene(game) if level else None
    got = game.request("time")
    start_time = driver.game_time = got["game_time"]
    driver.real_time = got["real_time"]
    from_scene = objectives is None
    if from_scene:
        objectives = []
        for reader in SCENE_READERS:
            objectives = reader(game)
            if objectives:
                break
        if not objectives:
            raise AutopilotError("the level has no objectives the autopilot can read: give --targets")
        driver.slow_zones = [(c, r, 12.0) for c, r in read_gates(game)]
        driver.fail_zones = read_fail_zones(game)
        driver.watch_outcome = True
    done = []
    result["reached"] = done
    try:
        for o in objectives:
            done.append(run_level_objective(driver, o, log) if from_scene else run_objective(driver, o, log))
    except LevelOver as e:
        if driver.outcome != "won":
            result["error"] = str(e)
    except DriveFailed as e:
        result["error"] = str(e)
    # A level ends in one of the controller's panels; after its own objectives
    # the autopilot waits a little for it (hand-given targets need not win).
    driver.watch_outcome = False
    state = outcome(game) if scene is not None else None
    end = driver.real_time + (wait_outcome if from_scene and "error" not in result else 0.0)
    while state is None and driver.real_time < end:
        driver.send(brake=1.0)
        driver.tick(15)
        state = outcome(game)
    ended = driver.game_time
    left = countdown(game) if scene is not None else None
    try:
        driver.release()
    except AutopilotError:
        pass
    result["won"] = state == "won"
    result["outcome"] = state
    result["outcome_line"] = outcome_line(game) if scene is not None else None
    result["objectives_done"] = len(done) == len(objectives) and "error" not in result
    result["game_time"] = round(ended - start_time, 2)
    result["countdown_left"] = None if left is None else round(left, 2)
    low = driver.lowest_countdown
    result["countdown_lowest"] = None if low is None else round(min(low, left if left is not None else low), 2)
    lt = result["level_time"]
    result["margin"] = round(left / lt, 3) if left is not None and lt else None
    result["recoveries"] = driver.recoveries
    result["objectives_from"] = "scene" if from_scene else "targets"
    return result


def table_row(r):
    def num(v, fmt="{:.1f}"):
        return "" if v is None else fmt.format(v)
    margin = "" if r.get("margin") is None else f"{100 * r['margin']:.0f} %"
    won = "yes" if r["won"] else ("no: " + r.get("error", r.get("outcome") or "no outcome"))
    return (f"| {r.get('scene', '')} | {r.get('level', '')} | {won} | {num(r['game_time'])} | "
            f"{num(r.get('level_time'), '{}')} | {num(r.get('countdown_left'))} | {margin} |")


TABLE_HEAD = ("| scene | level | won | game time (s) | level time (s) | countdown left (s) | margin |\n"
              "|---|---|---|---|---|---|---|")


class Ordered(argparse.Action):
    """Appends (flag, value) to one list shared by several flags."""

    def __call__(self, parser, namespace, values, option_string=None):
        items = list(getattr(namespace, self.dest, None) or [])
        items.append((option_string, values))
        setattr(namespace, self.dest, items)


# Every academy level: scene index -> the number of levels it holds.
ALL_LEVELS = {4: 25, 5: 15, 6: 15}
RACE_SECTION = "<!-- race tracks: written by tools/autopilot_race.py -->"
MARGIN_AIM = 0.35  # the share of the countdown --suggest-times aims to leave at the win
MARGIN_RANGE = (0.20, 0.50)


def play_one(exe, scene, level, objectives, args, log):
    """Plays one level, in a fresh game for each way of driving until one
    wins; the result record of the winning (or the last) attempt."""
    wall = time.monotonic()
    styles = STYLES if objectives is None else STYLES[:1]
    for attempt, style in enumerate(styles, 1):
        r = play_fresh(exe, scene, level, objectives, args, log, style)
        r["attempt"] = attempt
        if r["won"] or objectives is not None:
            break
        log(f"level {level}: {r.get('error', r.get('outcome'))}; trying another way" if attempt < len(styles) else
            f"level {level}: {r.get('error', r.get('outcome'))}")
    r["wall_seconds"] = round(time.monotonic() - wall, 2)
    return r


def play_fresh(exe, scene, level, objectives, args, log, style):
    data = Path(tempfile.mkdtemp(prefix="autopilot-"))
    game = None
    wall = time.monotonic()
    try:
        log_file = args.game_log
        if log_file and (args.all or args.play):
            log_file = log_file.with_name(f"{log_file.stem}-{scene}-{level}{log_file.suffix}")
        game = Game(exe, data, args.start_scene, log_file=log_file, trace=args.trace, content=args.content,
                    seed=args.seed)
        game.step(2)
        r = play(game, scene, level, objectives, log, style=style, vehicle=args.vehicle)
    finally:
        if game:
            game.close()
        shutil.rmtree(data, ignore_errors=True)
    r["requests"] = game.requests
    return r


def suggested_time(r, aim=MARGIN_AIM):
    """The LevelTime that would leave about aim of the countdown at the win
    on the same drive, or None when no LevelTime can (see docs/autopilot.md).

    The countdown left at the win is LevelTime less what the run used of it
    (the seconds it ran, less the seconds hand-overs and stops added), so that
    use is the same whatever the LevelTime: left' = T' - used, and T' =
    used / (1 - aim). The countdown must also never reach zero on the way:
    T' stays above the deepest the countdown fell below its start, with 20 %
    to spare."""
    lt, left = r.get("level_time"), r.get("countdown_left")
    if not r.get("won") or lt is None or left is None:
        return None
    used = lt - left
    if used <= 0:
        return None  # the bonuses outweigh the drive: any countdown ends fuller than it began
    t = used / (1.0 - aim)
    low = r.get("countdown_lowest")
    if low is not None:
        t = max(t, 1.2 * (lt - low))
    return max(1, round(t))


def suggestions_text(results):
    """Per scene, the LevelTime table with the suggested entries (the
    current one where none can be suggested), and a line per level."""
    lines = []
    for scene in sorted({r["scene"] for r in results}):
        rs = {r["level"]: r for r in results if r["scene"] == scene}
        n = max(rs)
        table = [0]
        for lv in range(1, n + 1):
            r = rs.get(lv)
            t = suggested_time(r) if r else None
            table.append(t if t is not None else (r.get("level_time") if r else 0))
        if sorted(rs) == list(range(1, n + 1)):
            lines.append(f"scene {scene}: \"LevelTime\": {json.dumps(table)}")
        else:
            lines.append(f"scene {scene}:")
        for lv in range(1, n + 1):
            r = rs.get(lv)
            if not r:
                continue
            t = suggested_time(r)
            if t is None:
                why = "not won" if not r.get("won") else \
                    "the bonuses outweigh the drive: the countdown ends fuller than it starts whatever its length"
                lines.append(f"  level {lv}: LevelTime {r.get('level_time')} -> - ({why})")
                continue
            used = r["level_time"] - r["countdown_left"]
            lines.append(f"  level {lv}: LevelTime {r['level_time']} -> {t}: the run used {used:.1f} s of the countdown"
                         f" in {r['game_time']:.1f} s, so about {100 * (t - used) / t:.0f} % would be left"
                         + ("" if (t - used) / t <= MARGIN_RANGE[1] + 1e-9 else
                            " (the countdown fell so low on the way that a shorter one would run out)"))
    return "\n".join(lines)


def margin_ok(r, lo=MARGIN_RANGE[0], hi=MARGIN_RANGE[1]):
    return r.get("won") and r.get("margin") is not None and lo <= r["margin"] <= hi


def write_docs(path, results, wall, command):
    won = sum(1 for r in results if r["won"])
    inside = sum(1 for r in results if margin_ok(r))
    rows = "\n".join(table_row(r) for r in sorted(results, key=lambda r: (r["scene"], r["level"])))
    try:
        commit = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"], capture_output=True,
                                text=True, timeout=10).stdout.strip()
    except (OSError, subprocess.TimeoutExpired):
        commit = ""
    made = f"on commit {commit}" if commit else "from this checkout"
    text = f"""# Academy levels

<!-- Generated by `{command}` {made}: do not edit by hand; run it again after a level changes. -->

The autopilot's run of every academy level ([autopilot.md](autopilot.md)):
each level played in a fresh headless game through the automation protocol
alone, from the start panel's button to the outcome panel. Scene 4 is the
easy town (passenger and luggage levels), 5 the parking ground, 6 the snow
town. *Game time* runs from the start button to the outcome; *countdown
left* is the level's `Timer` at the win (the countdown gains 30 s at each
drop and each character's arrival and 20 s at a stop, and stands still
while its display is hidden); *margin* is that over the level's
`LevelTime`, which should lie within {100 * MARGIN_RANGE[0]:.0f}-{100 * MARGIN_RANGE[1]:.0f} %.

Won: {won} of {len(results)}; margin within {100 * MARGIN_RANGE[0]:.0f}-{100 * MARGIN_RANGE[1]:.0f} %: {inside} of {len(results)}.
The run took {wall:.0f} s of wall time.

{TABLE_HEAD}
{rows}
"""
    # The race tracks' section is tools/autopilot_race.py's: kept as it is.
    old = Path(path).read_text() if Path(path).exists() else ""
    race = old.find(RACE_SECTION)
    if race >= 0:
        text += "\n" + old[race:]
    Path(path).write_text(text)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", type=Path, help="the executable (default build/<preset>/src/app/drivingacademy)")
    ap.add_argument("--preset", default="ci", help="the build preset whose executable to run (default ci)")
    ap.add_argument("--content", type=Path, help="the content folder to run the game on (default its own)")
    ap.add_argument("--scene", type=int, help="academy scene index: 4 easy, 5 medium (parking), 6 hard (snow)")
    ap.add_argument("--level", type=int, action="append",
                    help="level number to play (repeatable; each in a fresh game)")
    ap.add_argument("--all", action="store_true",
                    help="play every academy level (scene 4 levels 1-25, scenes 5 and 6 levels 1-15)")
    ap.add_argument("--play", action="append", metavar="SCENE:LEVEL",
                    help="play this level of this scene (repeatable; e.g. --play 4:1 --play 5:8)")
    ap.add_argument("--vehicle", type=int, metavar="N",
                    help="drive garage vehicle N (sets \"gun_no\" before the level loads; default the stored one)")
    ap.add_argument("--jobs", type=int, default=1, help="levels played at once, each in its own game (default 1)")
    ap.add_argument("--seed", type=int, default=1, help="the game's random seed (default 1)")
    ap.add_argument("--targets", type=Path, help="a JSON file of objectives (see docs/autopilot.md)")
    # --stop and --park keep their order on the command line: one list.
    ap.add_argument("--stop", action=Ordered, dest="points", default=[], metavar="X,Z",
                    help="stop at this ground point (write --stop=-5,10 for a negative first number)")
    ap.add_argument("--park", action=Ordered, dest="points", metavar="X,Z,W,L,HEADING",
                    help="park in the bay of this centre, width, length and heading (degrees)")
    ap.add_argument("--start-scene", default=str(MAIN_MENU),
                    help="scene the game starts in before the level (default the main menu)")
    ap.add_argument("--expect-win", action="store_true", help="with hand-given targets, fail unless the level is won")
    ap.add_argument("--margin", metavar="LO,HI", nargs="?", const=f"{MARGIN_RANGE[0]},{MARGIN_RANGE[1]}",
                    help="fail a level won with less or more of its countdown left than this share "
                         f"(default {MARGIN_RANGE[0]},{MARGIN_RANGE[1]})")
    ap.add_argument("--table", action="store_true", help="print a markdown table row per level too")
    ap.add_argument("--write-docs", nargs="?", type=Path, const=ROOT / "docs" / "levels.md", metavar="FILE",
                    help="write the table to docs/levels.md (or FILE)")
    ap.add_argument("--suggest-times", action="store_true",
                    help=f"print the LevelTime of each level that leaves about {100 * MARGIN_AIM:.0f} %% at the win")
    ap.add_argument("--game-log", type=Path, help="write the game's log (stderr) here")
    ap.add_argument("--trace", action="store_true", help="print every request and answer to stderr")
    ap.add_argument("--quiet", action="store_true", help="no progress lines on stderr")
    args = ap.parse_args(argv)

    exe = args.game or ROOT / "build" / args.preset / "src" / "app" / "drivingacademy"
    quiet = args.quiet or args.jobs > 1
    try:
        objectives = None
        if args.targets:
            objectives = read_targets_file(args.targets)
        if args.points:
            objectives = list(objectives or [])
            for flag, text in args.points:
                if flag == "--stop":
                    x, z = parse_numbers(text, 2, flag)
                    objectives.append({"kind": "stop", "position": [x, z]})
                else:
                    x, z, w, l, h = parse_numbers(text, 5, flag)
                    objectives.append(check_objective(
                        {"kind": "park", "position": [x, z], "size": [w, l], "heading": h}, flag))
        margin = None
        if args.margin:
            lo, hi = parse_numbers(args.margin, 2, "--margin")
            margin = (lo, hi)
        if args.vehicle is not None and args.vehicle < 1:
            raise AutopilotError("--vehicle: give a vehicle number, 1 or more")
        if args.jobs < 1:
            raise AutopilotError("--jobs: give 1 or more")
        if args.all or args.play:
            if args.scene is not None or args.level or objectives is not None or args.all and args.play:
                raise AutopilotError("--all and --play play levels from the scene: no --scene, --level or targets")
            runs = [(sc, lv) for sc, n in ALL_LEVELS.items() for lv in range(1, n + 1)]
            if args.play:
                runs = []
                for text in args.play:
                    sc, lv = parse_numbers(text.replace(":", ","), 2, "--play")
                    if int(sc) not in ALL_LEVELS or not 1 <= lv <= ALL_LEVELS[int(sc)] or lv != int(lv):
                        raise AutopilotError(f"--play {text}: no such academy level (scenes 4: 1-25, 5 and 6: 1-15)")
                    runs.append((int(sc), int(lv)))
        else:
            if args.scene is None:
                raise AutopilotError("give --scene (4, 5 or 6 for the academy, with --level), or --all")
            if args.scene in SCENE_MODES and not args.level:
                raise AutopilotError(f"scene {args.scene} is an academy scene: give --level")
            runs = [(args.scene, lv) for lv in (args.level or [None])]
        if (args.write_docs or args.suggest_times) and objectives is not None:
            raise AutopilotError("--write-docs and --suggest-times need the levels' own objectives: no targets")
    except AutopilotError as e:
        print(f"autopilot: {e}", file=sys.stderr)
        return 2

    def log_for(scene, level):
        if quiet:
            return lambda m: None
        return lambda m: print(f"autopilot: {m}", file=sys.stderr)

    failures = 0
    results = []
    wall = time.monotonic()
    if args.table:
        print(TABLE_HEAD, flush=True)

    def one(run):
        scene, level = run
        return play_one(exe, scene, level, objectives, args, log_for(scene, level))

    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for r in pool.map(one, runs):
                # A level played on its own objectives must be won; hand-given
                # targets must be reached (unless --expect-win).
                ok = r["won"] if r["objectives_from"] == "scene" or args.expect_win else r["objectives_done"]
                if ok and margin and not margin_ok(r, *margin):
                    ok = False
                    r.setdefault("error", f"margin {r.get('margin')} outside {margin[0]}-{margin[1]}")
                failures += 0 if ok else 1
                results.append(r)
                print(json.dumps(r), flush=True)
                if args.table:
                    print(table_row(r), flush=True)
                if "error" in r and not quiet:
                    print(f"autopilot: level {r['level']}: {r['error']}", file=sys.stderr)
    except AutopilotError as e:
        print(f"autopilot: {e}", file=sys.stderr)
        return 2
    wall = time.monotonic() - wall
    print(f"autopilot: {len(results)} level(s), {sum(1 for r in results if r['won'])} won, "
          f"{wall:.1f} s wall time", file=sys.stderr)
    if args.suggest_times:
        print(suggestions_text(results))
    if args.write_docs:
        command = "tools/autopilot.py " + " ".join(a for a in (argv if argv is not None else sys.argv[1:]))
        write_docs(args.write_docs, results, wall, command)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
