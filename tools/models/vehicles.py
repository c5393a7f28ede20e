# Garage vehicles, traffic cars and the police car.
# Nodes: Body, WheelFL/FR/RL/RR (origin at the wheel centre, axle along X),
# buses DoorFront/DoorRear (origin at the hinge, on the kerb side, -X),
# police LightBar with LampBlue and LampRed; one COL_chassis box each.

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lib  # noqa: E402
from lib import Model, bm_box, bm_disc, bm_profile  # noqa: E402


def side_profile(front, rear, bottom, top_pts, wheels, r, arch_points=6):
    """Side outline (y, z) of a body: `top_pts` run from the front bottom
    corner over the roof to the rear bottom corner; the bottom edge runs back
    from rear to front with an arch cut over each wheel (y, radius r)."""
    pts = list(top_pts)
    arch = r + 0.06
    for wy in sorted(wheels, reverse=True):
        if arch_points == 4:
            pts += [(wy + arch, bottom), (wy + arch * 0.55, r + arch * 0.9), (wy - arch * 0.55, r + arch * 0.9), (wy - arch, bottom)]
            continue
        pts += [
            (wy + arch, bottom),
            (wy + arch * 0.75, r + arch * 0.6),
            (wy + arch * 0.3, r + arch * 0.95),
            (wy - arch * 0.3, r + arch * 0.95),
            (wy - arch * 0.75, r + arch * 0.6),
            (wy - arch, bottom),
        ]
    return pts


def wheels(m, wheelbase, track, r, width, segments=12, rim="rim", hub=True, rear_offset=0.0, rim_segments=8):
    for name, sx, sy in (("WheelFL", 1, -1), ("WheelFR", -1, -1), ("WheelRL", 1, 1), ("WheelRR", -1, 1)):
        y = sy * wheelbase / 2 + (rear_offset if sy > 0 else 0)
        c = (sx * track / 2, y, r)
        n = m.node(name, c)
        m.cyl(n, r, width, c, "tyre", segments=segments, axis="X", smooth=True)
        # rim: a disc proud of the outer face
        rc = (c[0] + sx * (width / 2 + 0.006), c[1], c[2])
        if hub:
            m.cyl(n, r * 0.58, 0.02, rc, rim, segments=rim_segments, axis="X")
        else:
            m.add(n, bm_disc(r * 0.6, rim_segments, sx), rim, rc)
        if hub:
            hc = (c[0] + sx * (width / 2 + 0.02), c[1], c[2])
            m.cyl(n, r * 0.2, 0.03, hc, "trim", segments=6, axis="X")


def std_mats(m):
    m.mat("tyre", rough=0.9)
    m.mat("rim", rough=0.35, metal=0.6)
    m.mat("trim", rough=0.7)
    m.mat("glass", rough=0.08, metal=0.2)
    m.mat("headlight", rough=0.3, emit=1.0)
    m.mat("taillight", rough=0.3, emit=1.0)


def panes(m, node, x, y0, y1, z0, z1, n, gap, mat="glass", skip=()):
    """A row of n side windows between y0 and y1 at side x (both signs if x > 0 mirrored)."""
    step = (y1 - y0) / n
    for i in range(n):
        if i in skip:
            continue
        a = y0 + i * step + gap / 2
        b = y0 + (i + 1) * step - gap / 2
        m.plate(node, (b - a, z1 - z0), (x, (a + b) / 2, (z0 + z1) / 2), mat, facing="+X" if x > 0 else "-X")


def mirrors(m, x, y, z):
    """Wing mirrors on arms, both sides."""
    m.box("Body", (0.25, 0.05, 0.05), (x + 0.12, y, z), "trim", mirror_x=True)
    m.box("Body", (0.06, 0.12, 0.28), (x + 0.26, y - 0.04, z - 0.12), "trim", mirror_x=True)


def bus(name, livery, roof, stripe, length, width, height, wheelbase, front_over, r=0.5, nose=None, nose_len=0.0, doors=True, extra=None):
    m = Model(name, "bus", ao_distance=1.5)
    std_mats(m)
    body = m.mat("livery", livery, rough=0.45)
    m.mat("roof", roof, rough=0.5)
    front = -wheelbase / 2 - front_over
    rear = front + length
    bottom = 0.32
    w = width
    # side outline: a slight rake at the front, rounded roof corners
    top = [
        (front, bottom + 0.15),
        (front - 0.02, height - 0.45),
        (front + 0.12, height - 0.08),
        (front + 0.35, height),
        (rear - 0.3, height),
        (rear - 0.05, height - 0.12),
        (rear, bottom + 0.15),
        (rear - 0.1, bottom),
    ]
    pts = side_profile(front, rear, bottom, top, [-wheelbase / 2, wheelbase / 2], r)
    pts.append((front + 0.1, bottom))
    m.add("Body", bm_profile(pts, w), body, bevel=0.05, smooth=True)
    # roof cap and a roof unit
    m.box("Body", (w - 0.3, length - 1.4, 0.05), (0, (front + rear) / 2, height + 0.02), "roof", bevel=0.02)
    m.box("Body", (1.4, 2.2, 0.22), (0, rear - 2.6, height + 0.13), "roof", bevel=0.05)
    # window band both sides; doors on the kerb side (-X) replace panes there
    belt = 1.35 if extra != "coach" else 1.55
    wtop = height - 0.35
    door_f = (front + 0.15, front + 1.35)
    door_r = (-0.1 + wheelbase * 0.08, 1.1 + wheelbase * 0.08)
    y0, y1 = front + 1.5, rear - 0.6
    n = int((y1 - y0) / 1.25)
    panes(m, "Body", w / 2 + 0.005, y0, y1, belt, wtop, n, 0.14)
    skip = set()
    step = (y1 - y0) / n
    for i in range(n):
        a, b = y0 + i * step, y0 + (i + 1) * step
        if doors and b > door_r[0] and a < door_r[1]:
            skip.add(i)
    panes(m, "Body", -w / 2 - 0.005, y0, y1, belt, wtop, n, 0.14, skip=skip)
    # driver's window (left) and a stripe below the windows
    m.box("Body", (0.04, 1.1, wtop - belt), (w / 2 + 0.005, front + 0.8, (belt + wtop) / 2), "glass")
    if stripe:
        m.mat("stripe", stripe, rough=0.5)
        m.box("Body", (w + 0.02, length - 0.6, 0.14), (0, (front + rear) / 2 + 0.1, belt - 0.22), "stripe")
    # front: windscreen, destination sign, lights, bumper
    m.box("Body", (w - 0.3, 0.04, wtop - belt + 0.55), (0, front - 0.015, (belt - 0.4 + wtop) / 2), "glass")
    m.mat("sign", "lamp_amber", rough=0.4, emit=0.8)
    m.box("Body", (w - 0.7, 0.05, 0.24), (0, front - 0.02, height - 0.22), "sign")
    m.box("Body", (0.34, 0.05, 0.14), (w / 2 - 0.3, front - 0.025, 0.78), "headlight", mirror_x=True)
    m.box("Body", (0.16, 0.05, 0.1), (w / 2 - 0.12, front - 0.025, 0.96), "headlight", mirror_x=True)
    m.box("Body", (w + 0.04, 0.16, 0.26), (0, front - 0.03, bottom + 0.12), "trim", bevel=0.04)
    # rear: window, lights, bumper
    m.box("Body", (w - 0.5, 0.04, 0.8), (0, rear + 0.012, wtop - 0.45), "glass")
    m.box("Body", (0.16, 0.05, 0.5), (w / 2 - 0.14, rear + 0.02, 0.95), "taillight", mirror_x=True)
    m.box("Body", (w + 0.04, 0.16, 0.26), (0, rear + 0.03, bottom + 0.12), "trim", bevel=0.04)
    mirrors(m, w / 2, front + 0.15, height - 0.55)
    if nose:
        nose(m, front, w, body)
    if doors:
        # bi-fold glass doors; origin at the front hinge so they swing outwards
        for dname, (a, b) in (("DoorFront", door_f), ("DoorRear", door_r)):
            hinge = (-w / 2 - 0.02, a, bottom + 0.05)
            d = m.node(dname, hinge)
            m.box(d, (0.05, b - a, wtop - bottom - 0.1), (-w / 2 - 0.02, (a + b) / 2, (bottom + wtop) / 2), "trim")
            m.box(d, (0.04, b - a - 0.16, wtop - bottom - 0.4), (-w / 2 - 0.04, (a + b) / 2, (bottom + wtop) / 2 + 0.08), "glass")
    wheels(m, wheelbase, w - 0.45, r, 0.34, segments=14)
    # the chassis box covers a hood in front of the body too
    m.collider("chassis", (w, length + nose_len, height - bottom), (0, (front - nose_len + rear) / 2, (bottom + height) / 2))
    return m


def bus_city(out):
    m = bus("bus_city", "bus_red", "white", "white", 11.0, 2.5, 3.05, 5.6, 2.55)
    m.export(out)


def bus_school(out):
    def hood(m, front, w, body):
        # the engine hood in front of the windscreen
        m.add("Body", bm_profile([(front - 1.5, 0.5), (front - 1.5, 1.3), (front - 1.2, 1.45), (front + 0.1, 1.5), (front + 0.1, 0.5)], w - 0.5), body, bevel=0.08, smooth=True)
        m.box("Body", (w - 0.7, 0.06, 0.5), (0, front - 1.53, 0.95), "trim")
        m.box("Body", (0.3, 0.06, 0.18), (w / 2 - 0.45, front - 1.54, 1.18), "headlight", mirror_x=True)
        m.box("Body", (w - 0.4, 0.18, 0.24), (0, front - 1.6, 0.55), "trim", bevel=0.04)
        # folding stop arm on the driver's side
        m.mat("stop", "taillight", rough=0.4)
        m.cyl("Body", 0.22, 0.03, (w / 2 + 0.05, front + 1.2, 1.3), "stop", segments=8, axis="X")

    m = bus("bus_school", "school_yellow", "school_yellow", "black", 9.4, 2.45, 2.95, 5.0, 1.2, nose=hood, nose_len=1.62)
    # black rub rails along the sides
    m.box("Body", (2.47, 7.2, 0.07), (0, 0.9, 0.85), "stripe")
    m.export(out)


def coach(out):
    def raked(m, front, w, body):
        # deep tinted windscreen and a luggage-bay line
        m.box("Body", (w + 0.02, 6.5, 0.06), (0, 0.3, 0.95), "trim")

    m = bus("coach", "coach_white", "coach_white", "coach_blue", 12.0, 2.55, 3.5, 6.2, 2.6, nose=raked, extra="coach")
    m.mat("swoosh", "coach_blue", rough=0.45)
    # a slanted blue sweep over the rear half of both sides
    sweep = [(-0.5, 0.45), (5.9, 0.45), (5.9, 1.42), (1.6, 1.42)]
    m.add("Body", bm_profile(sweep, 2.57), "swoosh")
    m.export(out)


def minibus(out):
    m = Model("minibus", "bus", ao_distance=1.2)
    std_mats(m)
    m.mat("livery", "minibus_teal", rough=0.45)
    m.mat("roof", "white", rough=0.5)
    wb, r, w = 3.4, 0.36, 2.0
    front, rear = -wb / 2 - 1.0, wb / 2 + 1.1
    bottom = 0.25
    top = [
        (front, bottom + 0.1),
        (front - 0.05, 0.95),
        (front + 0.35, 1.12),
        (front + 1.0, 2.1),
        (front + 1.25, 2.35),
        (rear - 0.2, 2.35),
        (rear, 2.15),
        (rear, bottom + 0.1),
        (rear - 0.1, bottom),
    ]
    pts = side_profile(front, rear, bottom, top, [-wb / 2, wb / 2], r)
    pts.append((front + 0.1, bottom))
    m.add("Body", bm_profile(pts, w, taper=(1.2, 0.96)), "livery", bevel=0.05, smooth=True)
    m.box("Body", (w * 0.96 - 0.3, rear - front - 1.6, 0.05), (0, (front + 1.25 + rear - 0.2) / 2, 2.37), "roof")
    # windscreen on the rake, side windows, lights
    m.box("Body", (w * 0.9, 0.04, 1.05), (0, front + 0.62, 1.62), "glass", rot=(-38, 0, 0))
    panes(m, "Body", w * 0.96 / 2 + 0.005, front + 1.25, rear - 0.3, 1.3, 2.05, 3, 0.12)
    panes(m, "Body", -w * 0.96 / 2 - 0.005, front + 1.25, rear - 0.3, 1.3, 2.05, 3, 0.12, skip={1})
    m.box("Body", (0.04, 0.55, 0.45), (w * 0.96 / 2 + 0.005, front + 0.95, 1.45), "glass", mirror_x=True)
    m.box("Body", (w - 0.4, 0.04, 0.7), (0, rear + 0.012, 1.7), "glass")
    m.box("Body", (0.3, 0.05, 0.14), (w / 2 - 0.25, front - 0.055, 0.85), "headlight", mirror_x=True)
    m.box("Body", (0.12, 0.05, 0.4), (w / 2 - 0.1, rear + 0.02, 1.05), "taillight", mirror_x=True)
    m.box("Body", (w + 0.04, 0.14, 0.22), (0, front - 0.04, bottom + 0.12), "trim", bevel=0.04)
    m.box("Body", (w + 0.04, 0.14, 0.22), (0, rear + 0.03, bottom + 0.12), "trim", bevel=0.04)
    m.box("Body", (w * 0.7, 0.05, 0.22), (0, front - 0.06, 0.55), "trim")
    mirrors(m, w / 2, front + 0.7, 1.4)
    # sliding side door on the kerb side; a single panel, hinge at its front edge
    a, b = -0.35, 0.95
    d = m.node("DoorFront", (-w * 0.98 / 2 - 0.02, a, bottom + 0.1))
    m.box(d, (0.04, b - a, 1.85), (-w * 0.98 / 2 - 0.03, (a + b) / 2, 1.18), "livery")
    m.box(d, (0.04, b - a - 0.2, 0.7), (-w * 0.96 / 2 - 0.05, (a + b) / 2, 1.7), "glass")
    # a white band along the sides
    m.box("Body", (w + 0.02, rear - front - 0.6, 0.1), (0, 0.1, 1.05), "roof")
    wheels(m, wb, w - 0.3, r, 0.26, segments=12)
    m.collider("chassis", (w, rear - front, 2.35 - bottom), (0, (front + rear) / 2, (bottom + 2.35) / 2))
    m.export(out)


# -------------------------------------------------------------------- cars


def car(name, body_mat, body_col, style, kind="car", rough=0.35):
    """A car from a side outline: lower body in paint, a tapered glass
    greenhouse, a roof panel in paint, bumpers and lights."""
    m = Model(name, kind, ao_distance=1.0)
    m.mat("tyre", rough=0.9)
    m.mat("rim", rough=0.35, metal=0.6)
    m.mat("trim", rough=0.7)
    m.mat("glass", rough=0.08, metal=0.2)
    m.mat("headlight", rough=0.3, emit=1.0)
    m.mat("taillight", rough=0.3, emit=1.0)
    paint = m.mat(body_mat, body_col, rough=rough)
    r = 0.33
    if style == "hatch":
        wb, w, front, rear = 2.45, 1.72, -1.2 - 0.75, 1.2 + 0.6
        belt, roof_h = 0.92, 1.48
        glass = [(front + 0.95, belt), (front + 1.6, roof_h - 0.03), (rear - 0.35, roof_h - 0.03), (rear - 0.1, belt)]
        rear_top = (rear, belt + 0.02)
    elif style == "van":
        wb, w, front, rear = 2.9, 1.85, -1.45 - 0.8, 1.45 + 0.75
        belt, roof_h = 1.0, 1.95
        glass = [(front + 0.75, belt), (front + 1.35, roof_h - 0.45), (front + 1.6, roof_h - 0.45), (front + 1.6, belt)]
        rear_top = (rear, roof_h)
    else:
        wb, w, front, rear = 2.7, 1.78, -1.35 - 0.85, 1.35 + 0.95
        belt, roof_h = 0.9, 1.42
        glass = [(front + 1.15, belt), (front + 1.85, roof_h - 0.03), (rear - 1.15, roof_h - 0.03), (rear - 0.45, belt + 0.02)]
        rear_top = (rear, belt - 0.02)
    bottom = 0.22
    if style == "van":
        top = [(front, bottom + 0.1), (front, 0.78), (front + 0.7, belt), (front + 1.35, roof_h - 0.45), (front + 1.6, roof_h), rear_top, (rear, bottom + 0.1)]
    else:
        top = [(front, bottom + 0.1), (front, 0.72), (front + 0.15, 0.8), (front + 0.9, belt - 0.02), (rear - 0.2, rear_top[1] + 0.02), rear_top, (rear, bottom + 0.1)]
    pts = side_profile(front, rear, bottom, top, [-wb / 2, wb / 2], r, arch_points=4)
    m.add("Body", bm_profile(pts, w, bevel_above=0.5), paint, bevel=0.06, bevel_weighted=True, smooth=True)
    if style == "van":
        m.add("Body", bm_profile(glass, w + 0.02), "glass")
        m.box("Body", (0.03, 1.4, 0.5), (w / 2 + 0.005, 0.2, 1.5), "glass", mirror_x=True)
    else:
        # glass greenhouse, narrower at the roof, and the roof panel over it
        m.add("Body", bm_profile(glass, w - 0.12, taper=(belt + 0.05, 0.86)), "glass")
        ry0, ry1 = glass[1][0] + 0.05, glass[2][0] - 0.05
        m.box("Body", ((w - 0.12) * 0.86, ry1 - ry0, 0.06), (0, (ry0 + ry1) / 2, roof_h), paint)
    # bumpers, lights, mirrors
    m.box("Body", (w + 0.04, 0.12, 0.16), (0, front - 0.02, 0.38), "trim")
    m.box("Body", (w + 0.04, 0.12, 0.16), (0, rear + 0.02, 0.38), "trim")
    m.plate("Body", (0.3, 0.1), (w / 2 - 0.26, front - 0.012, 0.64), "headlight", mirror_x=True)
    m.plate("Body", (0.26, 0.12), (w / 2 - 0.2, rear + 0.012, rear_top[1] - 0.14 if style != "van" else 0.9), "taillight", facing="+Y", mirror_x=True)
    my = glass[0][0] + 0.12
    m.box("Body", (0.16, 0.1, 0.09), (w / 2 + 0.06, my, belt + 0.05), paint, mirror_x=True)
    wheels(m, wb, w - 0.22, r, 0.22, segments=10, hub=False, rim_segments=8)
    m.collider("chassis", (w, rear - front, roof_h - bottom), (0, (front + rear) / 2, (bottom + roof_h) / 2))
    return m, (front, rear, w, roof_h)


def car_hatch(out):
    m, _ = car("car_hatch", "body", "hatch_orange", "hatch")
    m.export(out)


def car_sedan(out):
    m, _ = car("car_sedan", "body", "sedan_blue", "sedan")
    m.export(out)


def traffic_car(out):
    # white "paint" so the placing object's colour tints it exactly
    m, _ = car("traffic_car", "paint", "FFFFFF", "hatch")
    m.export(out)


def traffic_van(out):
    m, _ = car("traffic_van", "paint", "FFFFFF", "van")
    m.export(out)


def police_car(out):
    m, (front, rear, w, roof_h) = car("police_car", "body", "white", "sedan")
    m.mat("police", "police_blue", rough=0.4)
    # blue band along the doors, black bonnet tip
    m.box("Body", (w + 0.02, 2.6, 0.22), (0, 0.05, 0.62), "police")
    bar = m.node("LightBar", (0, 0.1, roof_h + 0.03))
    m.box(bar, (1.05, 0.24, 0.06), (0, 0.1, roof_h + 0.06), "trim")
    blue = m.node("LampBlue", (0.28, 0.1, roof_h + 0.14), parent="LightBar")
    m.mat("lamp_blue", rough=0.3, emit=1.0)
    m.mat("lamp_red", rough=0.3, emit=1.0)
    m.box(blue, (0.44, 0.2, 0.1), (0.28, 0.1, roof_h + 0.14), "lamp_blue")
    red = m.node("LampRed", (-0.28, 0.1, roof_h + 0.14), parent="LightBar")
    m.box(red, (0.44, 0.2, 0.1), (-0.28, 0.1, roof_h + 0.14), "lamp_red")
    m.export(out)


if __name__ == "__main__":
    lib.run([bus_city, bus_school, coach, minibus, car_hatch, car_sedan, traffic_car, traffic_van, police_car])
