#!/usr/bin/env python3
"""Writes the fifteen race tracks, content/templates/race/tracks/track_NN.json.

Each track is a centre line of corner points with a radius at each corner
(closed circuits run one lap from the line back to it; point-to-point
tracks run from the grid to a line near the far end). From it come the
asphalt, the armco walls on both sides (closed off at a point-to-point
track's ends), kerbs on the inside of curves, the opponent's waypoints,
speed zones before the curves it must slow for, ramps, the start grid, the
cut-scene point, the arch and the finish line, and the life beside the track
(a grandstand, flags, banners and tents at the start and finish, tyre stacks,
marshal posts and spectators on the outside of a few curves, more on the later
tracks), each kept outside the walls, clear of the racing line, of every other
prop and of the opening cut-scene's camera and its view of the grid. The pieces
are the templates in content/templates/race/; a track is copies of them placed
by this script.

    tools/make-race-tracks.py            # writes the files
    tools/make-race-tracks.py --check    # fails if a file differs from what it would write
"""

import argparse
import json
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "content", "templates", "race", "tracks")

WIDTH = 12.0  # m of asphalt
WALL = WIDTH / 2 + 0.4  # m from the centre line to a wall
GRIP = 6.0  # m/s² the speed zones plan curves with (the opponent's cornerGrip)
DECEL = 3.0  # m/s² the zones plan braking with (the driver's deceleration)
GRID = 14.0  # m from the line to the grid on a circuit

# The trackside props: template, half width (x) and half depth (z) of the
# footprint in the copy's frame, and the colour parameter if it takes one.
PROPS = {
    "stand": ("templates/race/trackside/grandstand.json", 7.4, 3.4, False),
    "crowd": ("templates/race/trackside/crowd.json", 2.3, 0.4, False),
    "tyres": ("templates/race/trackside/tyre_stack.json", 0.35, 0.35, False),
    "flag": ("templates/race/trackside/flag.json", 0.3, 0.3, True),
    "banner": ("templates/race/trackside/banner.json", 2.0, 0.15, True),
    "tent": ("templates/race/trackside/tent.json", 1.6, 1.6, True),
    "marshal": ("templates/race/trackside/marshal_post.json", 1.0, 1.0, False),
}
COLOURS = ["#e63946", "#2458a8", "#f2c230", "#2a9d8f", "#f4f4f1", "#6d4c9f"]
PROP_CLEAR = 1.0  # m between a prop's footprint and a wall's line
CAMERA_CLEAR = 6.0  # m between a prop and the cut-scene camera
VIEW_CLEAR = 3.0  # m between a prop and the camera's line of sight to the grid

# name, closed, AISpeed (km/h), corner points [(x, z, radius)], ramps (m along the race)
TRACKS = [
    ("Oval", True, 52, [(0, -40, 0), (40, -40, 30), (40, 80, 30), (-40, 80, 30), (-40, -40, 30)], []),
    ("Long Oval", True, 56, [(0, -50, 0), (45, -50, 28), (45, 130, 28), (-45, 130, 28), (-45, -50, 28)], []),
    ("Sprint", False, 58, [(0, 0, 0), (0, 120, 40), (60, 220, 40), (60, 360, 0)], []),
    ("Triangle", True, 60, [(0, -30, 0), (70, -30, 24), (0, 110, 24), (-70, -30, 24)], []),
    ("Corners", True, 62, [(0, -50, 0), (60, -50, 20), (60, 40, 20), (0, 40, 20), (0, 100, 20), (-60, 100, 20), (-60, -50, 20)], []),
    ("Bends", False, 64, [(0, 0, 0), (0, 90, 26), (50, 150, 26), (0, 210, 26), (0, 330, 0)], [60]),
    ("Hairpin", True, 66, [(0, -60, 0), (40, -60, 18), (40, 140, 18), (0, 140, 16), (0, 20, 16), (-40, 20, 18), (-40, -60, 18)], []),
    ("Chicane", True, 68, [(0, -60, 0), (50, -60, 22), (50, 30, 18), (25, 55, 18), (50, 80, 18), (50, 160, 22), (-50, 160, 22), (-50, -60, 22)], []),
    ("Zigzag", False, 70, [(0, 0, 0), (0, 80, 20), (50, 130, 20), (0, 180, 20), (50, 230, 20), (50, 340, 0)], [40, 270]),
    ("Harbour", True, 72, [(0, -70, 0), (80, -70, 20), (80, 10, 20), (30, 40, 18), (80, 70, 20), (80, 150, 20), (-60, 150, 22), (-60, 60, 18), (-20, 20, 18), (-60, -20, 18), (-60, -70, 20)], [40]),
    ("Ridge", False, 74, [(0, 0, 0), (0, 100, 18), (60, 140, 18), (60, 210, 18), (0, 250, 18), (0, 320, 18), (70, 370, 0)], [50, 285]),
    ("Snake", True, 76, [(0, -60, 0), (60, -60, 18), (60, 0, 16), (20, 30, 16), (60, 60, 16), (20, 90, 16), (60, 120, 18), (60, 170, 18), (-60, 170, 20), (-60, -60, 20)], [120]),
    ("Canyon", False, 78, [(0, 0, 0), (0, 70, 16), (45, 110, 16), (0, 150, 16), (0, 210, 18), (-60, 250, 18), (-60, 320, 16), (0, 360, 16), (0, 450, 0)], [35, 185, 400]),
    ("Grand Loop", True, 80, [(0, -80, 0), (90, -80, 22), (90, 20, 16), (40, 50, 16), (90, 90, 18), (90, 190, 20), (10, 190, 16), (10, 120, 16), (-40, 120, 16), (-40, 190, 18), (-90, 190, 20), (-90, -80, 22)], [150]),
    ("Championship", True, 82, [(0, -90, 0), (100, -90, 20), (100, -20, 16), (50, 10, 16), (100, 40, 16), (100, 130, 18), (40, 170, 16), (100, 210, 18), (100, 260, 20), (-100, 260, 22), (-100, 150, 16), (-50, 110, 16), (-100, 70, 16), (-100, -90, 22)], [100, 560]),
]


def norm(v):
    l = math.hypot(v[0], v[1])
    return (v[0] / l, v[1] / l)


def centre_line(points, closed, step=2.0):
    """Samples [(x, z, heading (dx, dz), curvature radius or 0)] every `step`
    metres along the corner points with each corner rounded by its radius."""
    pts = [(p[0], p[1]) for p in points]
    radii = [p[2] for p in points]
    n = len(pts)
    pieces = []  # ("line", a, b) or ("arc", centre, r, a0, sweep, turn sign)
    corners = []
    for i in range(n):
        if not closed and (i == 0 or i == n - 1):
            corners.append((pts[i], pts[i], None))
            continue
        p, a, b = pts[i], pts[i - 1], pts[(i + 1) % n]
        din, dout = norm((p[0] - a[0], p[1] - a[1])), norm((b[0] - p[0], b[1] - p[1]))
        cross = din[0] * dout[1] - din[1] * dout[0]
        turn = math.atan2(cross, din[0] * dout[0] + din[1] * dout[1])
        r = radii[i]
        t = r * math.tan(abs(turn) / 2)
        start = (p[0] - din[0] * t, p[1] - din[1] * t)
        end = (p[0] + dout[0] * t, p[1] + dout[1] * t)
        # The centre lies to the inside of the turn.
        side = 1 if cross > 0 else -1
        left = (-din[1], din[0])
        c = (start[0] - left[0] * r * side * -1, start[1] - left[1] * r * side * -1)
        corners.append((start, end, (c, r, turn)))
    order = range(n) if closed else range(n)
    for k, i in enumerate(order):
        s, e, arc = corners[i]
        if arc:
            pieces.append(("arc", s, e, arc))
        j = (i + 1) % n
        if not closed and i == n - 1:
            break
        pieces.append(("line", e, corners[j][0], None))
    out = []
    for kind, a, b, arc in pieces:
        if kind == "line":
            d = math.hypot(b[0] - a[0], b[1] - a[1])
            if d < 1e-6:
                continue
            h = norm((b[0] - a[0], b[1] - a[1]))
            m = max(1, int(round(d / step)))
            for q in range(m):
                f = q / m
                out.append((a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, h, 0.0))
        else:
            c, r, turn = arc
            a0 = math.atan2(a[1] - c[1], a[0] - c[0])
            length = r * abs(turn)
            m = max(1, int(round(length / step)))
            for q in range(m):
                ang = a0 + turn * q / m
                x, z = c[0] + r * math.cos(ang), c[1] + r * math.sin(ang)
                # heading: the radius turned a quarter in the sweep's direction
                h = (-math.sin(ang), math.cos(ang)) if turn > 0 else (math.sin(ang), -math.cos(ang))
                out.append((x, z, h, r))
    if not closed:
        last = pts[-1]
        out.append((last[0], last[1], norm((last[0] - pts[-2][0], last[1] - pts[-2][1])), 0.0))
    return out


def ease_out(t):
    return 1 - (1 - t) * (1 - t)


def ease_in_out(t):
    return 2 * t * t if t < 0.5 else 1 - 2 * (1 - t) * (1 - t)


def cut_scene_path(gx, gz, gh):
    """The opening camera's sweep (templates/race/cut_scene.json: the copy
    2 m ahead of the grid turns 95 to 215 degrees, easeInOut, while its boom
    comes in from 30 m to 14 m behind it, easeOut) as points on the ground,
    and the point it looks at."""
    phi = math.atan2(gh[0], gh[1])
    cx, cz = gx + gh[0] * 2.0, gz + gh[1] * 2.0
    pts = []
    for q in range(41):
        t = q / 40
        theta = math.radians(95 + 120 * ease_in_out(t))
        d = 30 + (14 - 30) * ease_out(t)
        lx, lz = -d * math.sin(theta), -d * math.cos(theta)
        pts.append((cx + lx * math.cos(phi) + lz * math.sin(phi), cz - lx * math.sin(phi) + lz * math.cos(phi)))
    return pts, (cx, cz)


def seg_dist(p, a, b):
    ax, az = b[0] - a[0], b[1] - a[1]
    l2 = ax * ax + az * az
    f = 0.0 if l2 < 1e-9 else max(0.0, min(1.0, ((p[0] - a[0]) * ax + (p[1] - a[1]) * az) / l2))
    return math.hypot(p[0] - a[0] - ax * f, p[1] - a[1] - az * f)


def overlap(a, b, gap=0.3):
    """Whether two footprints (x, z, facing, half width, half depth) come
    closer than `gap` (separating axes of the two rectangles)."""
    def axes(r):
        f = r[2]
        return [(f[1], -f[0]), f]

    def extent(r, ax):
        c = r[0] * ax[0] + r[1] * ax[1]
        f = r[2]
        side = (f[1], -f[0])
        e = r[3] * abs(side[0] * ax[0] + side[1] * ax[1]) + r[4] * abs(f[0] * ax[0] + f[1] * ax[1])
        return c - e, c + e

    for ax in axes(a) + axes(b):
        a0, a1 = extent(a, ax)
        b0, b1 = extent(b, ax)
        if a1 + gap <= b0 or b1 + gap <= a0:
            return False
    return True


def yaw(h):
    return math.degrees(math.atan2(h[0], h[1]))


def r3(v):
    return round(v, 3)


def build(number, name, closed, ai_speed, points, ramps):
    line = centre_line(points, closed)
    n = len(line)
    cum = [0.0]
    for i in range(1, n):
        cum.append(cum[-1] + math.hypot(line[i][0] - line[i - 1][0], line[i][1] - line[i - 1][1]))
    total = cum[-1] + (math.hypot(line[0][0] - line[-1][0], line[0][1] - line[-1][1]) if closed else 0.0)
    root = f"Track{number:02d}"

    def at(s):
        """The sample at distance s along the line (wrapping on a circuit)."""
        if closed:
            s %= total
        s = max(0.0, min(s, cum[-1]))
        i = max(k for k in range(n) if cum[k] <= s + 1e-9)
        return line[i]

    def place(name_, template, x, z, h, extra=None):
        o = {"name": name_, "template": template, "position": [r3(x), 0, r3(z)], "rotation": [0, r3(yaw(h)), 0]}
        if extra:
            o.update(extra)
        return o

    def left_of(h):
        return (-h[1], h[0])

    # Where the race starts and ends along the line.
    if closed:
        finish_s, grid_s, race_end = 0.0, GRID, total
    else:
        finish_s, grid_s, race_end = cum[-1] - 25.0, 12.0, cum[-1] - 25.0

    # Surface: one plane per 4 m, long enough on a curve's outside.
    surface = []
    k = 0
    s = 0.0
    end = total if closed else cum[-1]
    while s < end - 1e-6:
        # 4 m pieces in curves, up to 16 m on straights.
        piece = 4.0
        while piece < 16.0 and s + piece * 2 <= end and all(at(s + q)[3] == 0 for q in range(0, int(piece * 2) + 1, 2)):
            piece *= 2
        x, z, h, r = at(s + piece / 2)
        if piece > 4.0:
            # the middle of a straight piece: halfway between its ends
            x0, z0, h, _ = at(s)
            x1, z1, _, _ = at(min(s + piece, end - 1e-3))
            x, z = (x0 + x1) / 2, (z0 + z1) / 2
        length = piece * ((r + WIDTH / 2) / r if r else 1.0) + 0.3
        surface.append(place(f"S{k:03d}", "templates/race/surface.json", x, z, h,
                             {"position": [r3(x), 0.002 * (k % 2), r3(z)],
                              "overrides": [{"component": "MeshRenderer", "field": "size", "value": [WIDTH + 0.6, 1, r3(length)]}]}))
        k += 1
        s += piece

    # Walls: armco between offset points about 4 m apart on each side.
    walls = []
    for side, flip in (("R", 1), ("L", -1)):
        offs = []
        s = 0.0
        while s < end - 1e-6:
            x, z, h, r = at(s)
            lx, lz = left_of(h)
            offs.append((x - lx * WALL * flip, z - lz * WALL * flip))
            # 8 m runs (a copy stretched twice) where the line runs straight on.
            s += 8.0 if r == 0 and at(s + 8.0)[3] == 0 and s + 8.0 < end else 4.0
        if closed:
            offs.append(offs[0])
        else:
            x, z, h, _ = line[-1]
            lx, lz = left_of(h)
            offs.append((x - lx * WALL * flip, z - lz * WALL * flip))
        for i in range(len(offs) - 1):
            a, b = offs[i], offs[i + 1]
            d = math.hypot(b[0] - a[0], b[1] - a[1])
            if d < 0.3:
                continue
            hdir = norm((b[0] - a[0], b[1] - a[1]))
            hy = yaw(hdir) + (0 if flip == 1 else 180)
            walls.append({"name": f"{side}{i:03d}", "template": "templates/race/barrier.json",
                          "position": [r3((a[0] + b[0]) / 2), 0, r3((a[1] + b[1]) / 2)],
                          "rotation": [0, r3(hy), 0], "scale": [1, 1, r3((d + 0.15) / 4.0)]})
    if not closed:
        # Closed ends: behind the grid and past the finish.
        for tag, (x, z, h, _) in (("Start", line[0]), ("End", line[-1])):
            lx, lz = left_of(h)
            for q in range(4):
                off = -WALL + 1.6 + q * 3.2
                bx, bz = x + lx * off, z + lz * off
                facing = h if tag == "End" else (-h[0], -h[1])
                walls.append({"name": f"{tag}{q}", "template": "templates/race/barrier.json",
                              "position": [r3(bx), 0, r3(bz)], "rotation": [0, r3(yaw(left_of(facing))), 0],
                              "scale": [1, 1, 0.82]})

    # Kerbs on the inside of each curve, every 5 m.
    kerbs = []
    s = 0.0
    k = 0
    while s < end - 1e-6:
        x, z, h, r = at(s)
        if r:
            # inside: the side the line turns to
            x2, z2, h2, _ = at(s + 1.0)
            cross = h[0] * h2[1] - h[1] * h2[0]
            lx, lz = left_of(h)
            sign = 1 if cross > 0 else -1
            off = (WIDTH / 2 - 0.45) * sign
            kx, kz = x + lx * off, z + lz * off
            ky = yaw(h) + (180 if sign < 0 else 0)
            kerbs.append({"name": f"K{k:03d}", "template": "templates/race/kerb.json",
                          "position": [r3(kx), 0, r3(kz)], "rotation": [0, r3(ky), 0]})
            k += 1
        s += 5.0

    # The opponent's path: from the grid to 20 m past the line.
    waypoints = []
    s = grid_s + 8.0
    last = race_end + 20.0 if closed else cum[-1] - 2.0
    while s <= last:
        x, z, h, r = at(s)
        waypoints.append({"name": f"W{len(waypoints):03d}", "position": [r3(x), 0.5, r3(z)]})
        s += 6.0 if r else 12.0

    # Speed zones: before each curve the opponent must slow for, and after it.
    zones = []
    cruise = ai_speed / 3.6
    s = grid_s
    in_curve = False
    while s < race_end:
        x, z, h, r = at(s)
        if r and not in_curve:
            in_curve = True
            v = math.sqrt(GRIP * r)
            if v < cruise:
                brake = (cruise * cruise - v * v) / (2 * DECEL) + 4.0
                zs = max(grid_s + 2.0, s - brake) if closed or s - brake > grid_s else grid_s + 2.0
                zx, zz, zh, _ = at(zs)
                zones.append(place(f"Z{len(zones):02d}", "templates/race/speed_zone.json", zx, 0 + zz, zh,
                                   {"overrides": [{"component": "AISpeed", "field": "Speed", "value": r3(v * 3.6 * 1.05)}]}))
        elif not r and in_curve:
            in_curve = False
            zones.append(place(f"Z{len(zones):02d}", "templates/race/speed_zone.json", x, z, h,
                               {"overrides": [{"component": "AISpeed", "field": "Speed", "value": ai_speed}]}))
        s += 2.0

    ramp_objs = []
    for q, rs in enumerate(ramps):
        x, z, h, _ = at(grid_s + rs)
        # The ramp rises towards its copy's -z: turned to rise the way the race goes.
        ramp_objs.append(place(f"Ramp{q}", "templates/race/ramp.json", x, z, (-h[0], -h[1])))

    gx, gz, gh, _ = at(grid_s)
    lx, lz = left_of(gh)

    # Trackside props: outside the walls, clear of the line, of each other,
    # of the arch's pillars and of the opening camera's sweep and view.
    cam_path, cam_target = cut_scene_path(gx, gz, gh)
    arch_at = at(finish_s)[:2] if closed else at(grid_s - 4.0)[:2]
    taken = []  # (x, z, facing, half width, half depth) of every prop placed
    props = []
    counts = {}

    def footprint(kind, x, z, f):
        _, hw, hd, _ = PROPS[kind]
        r = (f[1], -f[0])  # the copy's +x
        return [(x + r[0] * hw * a + f[0] * hd * b, z + r[1] * hw * a + f[1] * hd * b)
                for a in (-1, 0, 1) for b in (-1, 0, 1)]

    def clear(kind, x, z, f):
        pts = footprint(kind, x, z, f)
        _, hw, hd, _ = PROPS[kind]
        rad = math.hypot(hw, hd)
        if any(math.hypot(px - lx_, pz - lz_) < WALL + PROP_CLEAR for px, pz in pts for lx_, lz_, _, _ in line):
            return False
        if math.hypot(x - arch_at[0], z - arch_at[1]) < 9.0 + rad:
            return False
        if any(overlap((x, z, f, hw, hd), t) for t in taken):
            return False
        for px, pz in pts:
            if any(math.hypot(px - cx, pz - cz) < CAMERA_CLEAR for cx, cz in cam_path):
                return False
            if any(seg_dist((px, pz), c, cam_target) < VIEW_CLEAR for c in cam_path[::4]):
                return False
        return True

    def put(kind, s_, side, dist, along=0.0, colour=None):
        """A prop `dist` m to one side of the line at s_ (+1 left, -1 right),
        moved `along` m the way the line runs, facing the track; placed
        only where it is clear."""
        x, z, h, _ = at(s_)
        lx_, lz_ = left_of(h)
        px, pz = x + lx_ * side * dist + h[0] * along, z + lz_ * side * dist + h[1] * along
        f = (-lx_ * side, -lz_ * side)
        if not clear(kind, px, pz, f):
            return False
        template, hw, hd, tinted = PROPS[kind]
        k = counts.get(kind, 0)
        counts[kind] = k + 1
        o = {"name": f"{kind.capitalize()}{k}", "template": template,
             "position": [r3(px), 0, r3(pz)], "rotation": [0, r3(yaw(f)), 0]}
        if tinted:
            o["params"] = {"color": colour or COLOURS[(k + number) % len(COLOURS)]}
        props.append(o)
        taken.append((px, pz, f, hw, hd))
        return True

    # The start and finish: a grandstand on each side where it fits (it is
    # tried a little up and down the line), tents behind it, flags and
    # standing spectators by the line and banners along the walls.
    spots = [finish_s] if closed else [finish_s, grid_s]
    for spot in spots:
        for side in (1, -1):
            stand_d = WALL + PROP_CLEAR + 3.5
            for shift in (0, -18, 18, -34, 34, -50, 50):
                if put("stand", spot + shift, side, stand_d):
                    put("tent", spot + shift, side, stand_d + 5.5, along=-4.5)
                    put("tent", spot + shift, side, stand_d + 5.5, along=4.5)
                    break
            for off in (-8, 8, -16, 16):
                put("flag", spot + off, side, WALL + 1.3)
            for off in (-11, 11):
                put("crowd", spot + off, side, WALL + 3.5)
            for off in (-24, 24, -30, 30):
                put("banner", spot + off, side, WALL + 1.2)

    # Curves: the outside of a few of them (more on the later tracks) gets a
    # wall of tyres behind the armco, a marshal post and spectators.
    curves = []
    i = 0
    while i < n:
        if line[i][3]:
            j = i
            while j + 1 < n and line[j + 1][3]:
                j += 1
            curves.append((cum[i], cum[j]))
            i = j + 1
        else:
            i += 1
    wanted = min(len(curves), 2 + number // 4)
    picks = [curves[round(q * len(curves) / wanted)] for q in range(wanted)] if wanted else []
    for a, b in picks:
        apex = (a + b) / 2
        x, z, h, _ = at(apex)
        x2, z2, h2, _ = at(apex + 1.0)
        outside = -1 if h[0] * h2[1] - h[1] * h2[0] > 0 else 1
        for q in range(-3, 4):
            put("tyres", apex, outside, WALL + PROP_CLEAR + 0.4, along=q * 0.8)
        put("marshal", apex - 10.0, outside, WALL + 3.5)
        for along in (-3.0, 2.0):
            put("crowd", apex, outside, WALL + 6.0, along=along)
        put("banner", a, outside, WALL + 1.2)
    grid = {"name": "Grid", "position": [r3(gx), 0, r3(gz)], "rotation": [0, r3(yaw(gh)), 0], "children": [
        {"name": "Player", "position": [2.8, 0.9, 0]},
        {"name": "AI", "position": [-2.8, 0.9, 0]},
        {"name": "CutScene", "position": [0, 0, 2]},
    ]}
    fx, fz, fh, _ = at(finish_s)
    finish = place("Finish", "templates/race/finish.json", fx, fz, fh)
    arch = place("Arch", "templates/race/start_arch.json", *at(grid_s - 4.0)[:3]) if not closed else \
        place("Arch", "templates/race/start_arch.json", fx, fz, fh)

    obj = {
        "name": root,
        "components": [{
            "type": "RacingLevelHandling",
            "Player_Pos": f"{root}/Grid/Player",
            "AI_Start_Pos": f"{root}/Grid/AI",
            "CutsenePoint": f"{root}/Grid/CutScene",
            "waypoints": [f"{root}/Waypoints/{w['name']}" for w in waypoints],
            "AISpeed": ai_speed,
        }],
        "children": [
            grid,
            finish,
            arch,
            {"name": "Waypoints", "children": waypoints},
            {"name": "SpeedZones", "children": zones},
            {"name": "Ramps", "children": ramp_objs},
            {"name": "Surface", "children": surface},
            {"name": "Kerbs", "children": kerbs},
            {"name": "Walls", "children": walls},
            {"name": "Trackside", "children": props},
        ],
    }
    kind = "circuit, one lap" if closed else "point to point"
    head = (f"// Race {number}: {name} ({kind}, {round(race_end - (0 if closed else grid_s))} m); the opponent at "
            f"{ai_speed} km/h.\n// Written by tools/make-race-tracks.py: change the table there and run it again.\n")
    return head + json.dumps({"object": obj}, indent=1) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    os.makedirs(OUT, exist_ok=True)
    stale = []
    for i, (name, closed, speed, pts, ramps) in enumerate(TRACKS, start=1):
        text = build(i, name, closed, speed, pts, ramps)
        path = os.path.join(OUT, f"track_{i:02d}.json")
        if args.check:
            if not os.path.exists(path) or open(path).read() != text:
                stale.append(path)
            continue
        with open(path, "w") as f:
            f.write(text)
    if stale:
        print("out of date (run tools/make-race-tracks.py):", *stale, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
