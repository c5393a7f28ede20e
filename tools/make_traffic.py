#!/usr/bin/env python3
"""Writes the street life of each academy town from its road graph:

    python3 tools/make_traffic.py            # all towns
    python3 tools/make_traffic.py easy       # one

For every town (TOWNS below) it reads the RoadNode graph of the city template
and writes content/templates/cities/<town>_traffic.json, one object "Traffic"
that the city holds as a child:

- Loops: every lane of every road belongs to exactly one loop, found by
  walking the graph and always taking the sharpest right turn (so the blocks
  are circled clockwise on their inner lanes and the town's edge anticlockwise
  on its outer lane). Each loop is a list of waypoints half a lane right of
  the centre line: straight stretches every STRAIGHT_STEP metres and each
  turn as an arc sampled every ARC_STEP degrees, each waypoint facing the
  next, so the straight-step mover looks like it steers.
- Cars: traffic cars and vans spread evenly over each loop (one per CAR_GAP
  metres of lane), a few of them police cars.
- Lights: four lights at each listed junction (one timetable for the town)
  and a stop line tagged "car" across the right lane of each road into it.
- Pedestrians: at the listed crossings walking across, and along pavements.

Run it again after changing a town's graph, crossings or the settings here;
the output is deterministic.
"""
import json
import math
import random
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CITIES = ROOT / "content" / "templates" / "cities"

STRAIGHT_STEP = 12.0  # m between waypoints on a straight
ARC_STEP = 15.0  # degrees between waypoints on a turn
CAR_GAP = 130.0  # m of lane per car
ROAD_Y = 0.04  # the junction squares' surface
PAVEMENT_Y = 0.15
CAR_COLORS = ["#e63946", "#f1faee", "#457b9d", "#2a9d8f", "#e9c46a", "#f4a261", "#6d597a", "#adb5bd", "#1d3557", "#8ab17d"]
LOOKS = ["models/passenger_a.glb", "models/passenger_b.glb", "models/passenger_c.glb"]
FEMALE = {"models/passenger_c.glb"}

# Per town: the city file, the junctions with lights, the crossings (centre,
# the way pedestrians walk over as "x" or "z"), the roads kept free of traffic
# ("closed", pairs of nodes), the lane per car ("car_gap", default CAR_GAP)
# and the number of police cars and pavement walkers.
TOWNS = {
    "easy": {
        "city": "easy.json",
        "lights": ["J_0_0", "J_70_0", "J_-70_0", "J_0_70", "J_0_-70"],
        # the lights at J_0_0 stand in easy.json already
        "lights_in_city": ["J_0_0"],
        "crossings": [((35, 0), "z"), ((0, 12), "x"), ((0, -12), "x")],
        "police": 2,
        "walkers": 14,
    },
    "medium": {
        "city": "medium.json",
        "lights": ["X0_Z0"],
        "lights_in_city": [],
        # the yards' aisles and Kerb Street, where the bus parks, and the
        # avenue north of the centre, where it turns into yard C: no traffic
        "closed": [("X-120_Z-60", "X0_Z-60"), ("X0_Z-60", "X120_Z-60"), ("X-120_Z60", "X0_Z60"), ("X0_Z60", "X120_Z60"),
                   ("X0_Z0", "X0_Z60"), ("X0_Z60", "X0_Z120")],
        "crossings": [],
        "police": 1,
        "walkers": 8,
    },
    "snow": {
        "city": "snow.json",
        "lights": ["J_0_0"],
        "lights_in_city": [],
        "crossings": [],
        "car_gap": 300.0,
        "police": 1,
        "walkers": 10,
    },
}


def read_content(path):
    """Content JSON: // and /* */ comments and trailing commas allowed."""
    text = path.read_text()
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        elif text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i) + 2
        else:
            out.append(c)
            i += 1
    return json.loads(re.sub(r",(\s*[\]}])", r"\1", "".join(out)))


def graph_of(city, closed=()):
    nodes = {}

    def walk(obj, path):
        name = obj.get("name", "")
        here = f"{path}/{name}" if path else name
        for comp in obj.get("components", []):
            if comp.get("type") == "RoadNode":
                p = obj["position"]
                nodes[here] = {"pos": (p[0], p[2]), "lane": comp.get("laneWidth", 3.5), "links": [l for l in comp.get("links", []) if l]}
        for child in obj.get("children", []):
            walk(child, here)

    walk(city["object"], "")
    shut = {frozenset(e) for e in closed}
    for name, n in nodes.items():
        n["links"] = [l for l in n["links"] if frozenset((name.rsplit("/", 1)[-1], l.rsplit("/", 1)[-1])) not in shut]
    for name, n in nodes.items():
        for link in n["links"]:
            if name not in nodes[link]["links"]:
                raise SystemExit(f"{name} -> {link} is one-way: the loops need two-way roads")
    return nodes


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def add(a, b, k=1.0):
    return (a[0] + b[0] * k, a[1] + b[1] * k)


def norm(a):
    length = math.hypot(*a)
    return (a[0] / length, a[1] / length)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1]


def right(d):
    # x right, z forward, y up: facing +z the right is +x, facing +x it is -z
    return (d[1], -d[0])


def turn_angle(d1, d2):
    """Signed, degrees: positive turns right."""
    return math.degrees(math.atan2(dot(d2, right(d1)), dot(d2, d1)))


def faces(nodes):
    """Every directed road once, in loops of sharpest right turns."""
    seen, loops = set(), []
    for u in sorted(nodes):
        for v in nodes[u]["links"]:
            if (u, v) in seen:
                continue
            loop, a, b = [], u, v
            while (a, b) not in seen:
                seen.add((a, b))
                loop.append(a)
                d1 = norm(sub(nodes[b]["pos"], nodes[a]["pos"]))
                options = [w for w in nodes[b]["links"] if w != a] or [a]
                a, b = b, max(options, key=lambda w: turn_angle(d1, norm(sub(nodes[w]["pos"], nodes[b]["pos"]))))
            loops.append(loop)
    return loops


def arc(centre, start, end, radius, clockwise):
    a0 = math.atan2(start[1] - centre[1], start[0] - centre[0])
    a1 = math.atan2(end[1] - centre[1], end[0] - centre[0])
    sweep = a1 - a0
    if clockwise:
        while sweep > 0:
            sweep -= 2 * math.pi
    else:
        while sweep < 0:
            sweep += 2 * math.pi
    steps = max(2, math.ceil(abs(math.degrees(sweep)) / ARC_STEP))
    return [(centre[0] + radius * math.cos(a0 + sweep * i / steps), centre[1] + radius * math.sin(a0 + sweep * i / steps)) for i in range(steps + 1)]


def corner(v, p, q, half_lane, half_road):
    """The lane's way round node v, coming from p and going on to q."""
    d1, d2 = norm(sub(v, p)), norm(sub(q, v))
    r1, r2 = right(d1), right(d2)
    angle = turn_angle(d1, d2)
    if abs(angle) < 5:
        return [add(v, r1, half_lane)]
    if abs(angle) > 150:
        # a dead end: round the node's end of the road
        return arc(v, add(v, r1, half_lane), add(v, r2, half_lane), half_lane, clockwise=False)
    # where the two lane lines meet, and the arc between them
    a1, a2 = add(v, r1, half_lane), add(v, r2, half_lane)
    det = d1[0] * -d2[1] - d1[1] * -d2[0]
    t = ((a2[0] - a1[0]) * -d2[1] - (a2[1] - a1[1]) * -d2[0]) / det
    meet = add(a1, d1, t)
    turning_right = angle > 0
    trim = half_road - half_lane if turning_right else half_road + half_lane
    trim = min(trim, 0.45 * math.dist(v, p), 0.45 * math.dist(v, q))
    half = math.radians(abs(angle)) / 2
    radius = trim / math.tan(half)
    start, end = add(meet, d1, -trim), add(meet, d2, trim)
    # the centre lies on the side the car turns to; on screen (x right, z up)
    # a right turn runs clockwise
    centre = add(start, r1 if turning_right else (-r1[0], -r1[1]), radius)
    return arc(centre, start, end, radius, clockwise=turning_right)


def lane_path(nodes, loop):
    pts = []
    k = len(loop)
    corners = []
    for i in range(k):
        p, v, q = (nodes[loop[(i - 1) % k]], nodes[loop[i]], nodes[loop[(i + 1) % k]])
        corners.append(corner(v["pos"], p["pos"], q["pos"], v["lane"] / 2, v["lane"]))
    for i in range(k):
        pts.extend(corners[i])
        a, b = corners[i][-1], corners[(i + 1) % k][0]
        steps = int(math.dist(a, b) // STRAIGHT_STEP)
        for s in range(1, steps):
            pts.append(add(a, sub(b, a), s / steps))
    clean = []
    for pt in pts:
        if not clean or math.dist(pt, clean[-1]) > 0.3:
            clean.append(pt)
    if math.dist(clean[0], clean[-1]) < 0.3:
        clean.pop()
    return clean


def heading(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360


def r2(x):
    x = round(x, 2)
    return 0 if x == 0 else x


def obj_line(d):
    return json.dumps(d, separators=(", ", ": "))


def make(town, cfg):
    city = read_content(CITIES / cfg["city"])
    nodes = graph_of(city, cfg.get("closed", ()))
    rng = random.Random(town)
    loops = [lane_path(nodes, loop) for loop in faces(nodes)]
    lines = []

    # Waypoints.
    loop_objs = []
    for li, pts in enumerate(loops):
        children = []
        for i, pt in enumerate(pts):
            nxt = pts[(i + 1) % len(pts)]
            children.append({"name": f"W{i}", "position": [r2(pt[0]), ROAD_Y, r2(pt[1])], "rotation": [0, r2(heading(pt, nxt)), 0]})
        loop_objs.append({"name": f"Loop{li}", "children": children})

    # Cars spread over each loop by length; the longest loops get the police.
    cars = []
    lengths = [sum(math.dist(p[i], p[(i + 1) % len(p)]) for i in range(len(p))) for p in loops]
    police_loops = sorted(range(len(loops)), key=lambda i: -lengths[i])[: cfg["police"]]
    for li, pts in enumerate(loops):
        n = max(1, round(lengths[li] / cfg.get("car_gap", CAR_GAP)))
        for c in range(n):
            start = (c * len(pts)) // n
            wps = [f"Traffic/Waypoints/Loop{li}/W{i}" for i in range(len(pts))]
            over = [{"component": "moving_car", "field": "drons_moves_point", "value": wps},
                    {"component": "moving_car", "field": "start_point", "value": start}]
            pos = [r2(pts[start][0]), ROAD_Y, r2(pts[start][1])]
            if li in police_loops and c == 0:
                cars.append({"name": f"Police_{li}", "template": "templates/academy/police_car.json", "position": pos, "overrides": over})
            else:
                model = "models/traffic_van.glb" if rng.random() < 0.25 else "models/traffic_car.glb"
                cars.append({"name": f"Car_{li}_{c}", "template": "templates/academy/traffic_car.json", "position": pos,
                             "params": {"model": model, "color": rng.choice(CAR_COLORS)}, "overrides": over})

    # Lights and stop lines.
    lights, stops = [], []
    for j in cfg["lights"]:
        node = nodes[next(n for n in nodes if n.endswith("/" + j))]
        v, lane = node["pos"], node["lane"]
        half_road = lane
        for link in node["links"]:
            d = norm(sub(v, nodes[link]["pos"]))  # into the junction
            r = right(d)
            at = add(add(v, d, -(half_road + 2.0)), r, lane / 2)
            stops.append({"name": f"Stop_{j}_{len(stops)}", "tag": "car", "position": [r2(at[0]), 1, r2(at[1])], "rotation": [0, r2(heading((0, 0), d)), 0],
                          "components": [{"type": "BoxCollider", "isTrigger": True, "size": [lane - 0.5, 2, 1.5]}]})
            if j in cfg["lights_in_city"]:
                continue
            # on the pavement by the right kerb, back from the corner that a
            # turning bus sweeps, facing the oncoming lane
            pole = add(add(v, d, -(half_road + 4.0)), r, half_road + 1.2)
            lights.append({"name": f"Light_{j}_{len(lights)}", "template": "templates/cities/kit/traffic_light.json",
                           "position": [r2(pole[0]), PAVEMENT_Y, r2(pole[1])], "rotation": [0, r2(heading((0, 0), (-d[0], -d[1]))), 0]})

    # Pedestrians: across each crossing and along pavements.
    people, paths = [], []

    def person(name, pts):
        look = rng.choice(LOOKS)
        # the path stands apart: children would walk with the pedestrian
        wps = [f"Traffic/Paths/{name}/P{i}" for i in range(len(pts))]
        over = [{"component": "WaypointFollower", "field": "waypoints", "value": wps}]
        if look in FEMALE:
            over.append({"component": "walkingDie", "field": "is_famele", "value": True})
        people.append({"name": name, "template": "templates/academy/pedestrian.json", "params": {"look": look},
                       "position": list(pts[0]), "overrides": over})
        paths.append({"name": name, "children": [{"name": f"P{i}", "position": list(p)} for i, p in enumerate(pts)]})

    half = next(iter(nodes.values()))["lane"]
    for ci, ((cx, cz), axis) in enumerate(cfg["crossings"]):
        far, kerb = half + 1.5, half
        if axis == "z":
            a, b, c, d = (cx, PAVEMENT_Y, cz - far), (cx, 0.02, cz - kerb), (cx, 0.02, cz + kerb), (cx, PAVEMENT_Y, cz + far)
        else:
            a, b, c, d = (cx - far, PAVEMENT_Y, cz), (cx - kerb, 0.02, cz), (cx + kerb, 0.02, cz), (cx + far, PAVEMENT_Y, cz)
        for k in range(2):
            pts = [a, b, c, d, c, b] if k == 0 else [d, c, b, a, b, c]
            person(f"Crossing{ci}_{k}", pts)
    edges = sorted({tuple(sorted((u, v))) for u in nodes for v in nodes[u]["links"]})
    for w, (u, v) in enumerate(rng.sample(edges, min(cfg["walkers"], len(edges)))):
        pu, pv = nodes[u]["pos"], nodes[v]["pos"]
        d = norm(sub(pv, pu))
        side = rng.choice([1, -1])
        off = right(d)
        off = (off[0] * side, off[1] * side)
        edge = nodes[u]["lane"] + 2.0
        length = math.dist(pu, pv)
        a = add(add(pu, d, length * 0.25), off, edge)
        b = add(add(pu, d, length * 0.75), off, edge)
        person(f"Walker{w}", [(r2(a[0]), PAVEMENT_Y, r2(a[1])), (r2(b[0]), PAVEMENT_Y, r2(b[1]))])

    def group(name, items, last=False):
        lines.append(f'      {{"name": "{name}", "children": [')
        for i, it in enumerate(items):
            lines.append("        " + obj_line(it) + ("," if i < len(items) - 1 else ""))
        lines.append("      ]}" + ("" if last else ","))

    head = [
        "{",
        f"  // Generated by tools/make_traffic.py from the road graph of {cfg['city']}: do not edit,",
        "  // change the tool or the graph and run it again. The town's street life: traffic loops",
        "  // along the right-hand lanes, the cars on them, traffic lights with stop lines tagged",
        "  // \"car\", and pedestrians on the crossings and pavements. The city holds it as its child",
        "  // \"Traffic\", outside the scene's traffic root that the level set-up switches off.",
        f"  // {len(loops)} loops, {len(cars)} cars, {len(lights) + 4 * len(cfg['lights_in_city'])} lights, {len(stops)} stop lines, {len(people)} pedestrians.",
        '  "object": {"name": "Traffic", "children": [',
    ]
    lines[:0] = head
    group("Waypoints", loop_objs)
    group("Cars", cars)
    group("Lights", lights)
    group("StopLines", stops)
    group("Paths", paths)
    group("Pedestrians", people, last=True)
    lines.append("  ]}")
    lines.append("}")
    out = CITIES / f"{town}_traffic.json"
    out.write_text("\n".join(lines) + "\n")
    print(f"{out.relative_to(ROOT)}: {len(loops)} loops, {len(cars)} cars, {len(stops)} stop lines, {len(people)} pedestrians")


def main():
    names = sys.argv[1:] or list(TOWNS)
    for name in names:
        if name not in TOWNS:
            raise SystemExit(f"unknown town {name!r}: one of {', '.join(TOWNS)}")
        make(name, TOWNS[name])


if __name__ == "__main__":
    main()
