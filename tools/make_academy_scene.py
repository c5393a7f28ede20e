#!/usr/bin/env python3
"""Writes content/scenes/academy.json: the academy city (roads, pavements,
buildings, traffic lights, trees, parked cars), its panels and the level set-up
with its tables. Deterministic; edit here and rerun rather than editing the
scene by hand."""
import json, pathlib, random

OUT = pathlib.Path(__file__).resolve().parent.parent / "content" / "scenes" / "academy.json"
rnd = random.Random(7)
def mesh(prim="box", size=None, color="#888888", **kw):
    c = {"type": "MeshRenderer"}
    if prim != "box": c["primitive"] = prim
    if size: c["size"] = size
    c["color"] = color
    c.update(kw)
    return c
def obj(name, pos=None, rot=None, comps=None, children=None, **kw):
    o = {"name": name}
    o.update(kw)
    if pos is not None: o["position"] = pos
    if rot is not None: o["rotation"] = rot
    if comps: o["components"] = comps
    if children: o["children"] = children
    return o

roads_z = [-60, 0, 60]
roads = [obj("RoadNS", [0, 0.02, 0], comps=[mesh("plane", [10, 1, 220], "#34343a", pattern="road", patternColor="#f0f0f0", patternScale=1, castShadows=False)])]
for z in roads_z:
    roads.append(obj(f"RoadEW_{z}", [0, 0.03, z], [0, 90, 0], comps=[mesh("plane", [10, 1, 220], "#34343a", pattern="road", patternColor="#f0f0f0", castShadows=False)]))
pav = []
for side in (-1, 1):
    pav.append(obj(f"PavementNS_{'W' if side < 0 else 'E'}", [side * 6.5, 0.08, 0], comps=[mesh("box", [3, 0.16, 220], "#b8b8b0", castShadows=False)]))
    for z in roads_z:
        pav.append(obj(f"PavementEW_{z}_{'S' if side < 0 else 'N'}", [0, 0.09, z + side * 6.5], comps=[mesh("box", [220, 0.16, 3], "#b8b8b0", castShadows=False)]))
colours = ["#e9c46a", "#f4a261", "#e76f51", "#a8dadc", "#457b9d", "#cdb4db", "#ffafcc", "#bde0fe", "#95d5b2", "#d4a373", "#adb5bd"]
buildings = []
n = 0
for bx in range(-95, 96, 19):
    for bz in range(-95, 96, 19):
        if abs(bx) < 18 or any(abs(bz - z) < 17 for z in roads_z):
            continue
        h = rnd.choice([6, 8, 10, 12, 14, 18, 22, 26])
        w = rnd.choice([10, 12, 14])
        d = rnd.choice([10, 12, 14])
        n += 1
        base = rnd.choice(colours)
        dark = "#" + "".join(f"{int(int(base[i:i + 2], 16) * 0.8):02x}" for i in (1, 3, 5))
        buildings.append(obj(f"Building{n}", [bx, h / 2, bz], comps=[mesh("box", [w, h, d], base, pattern="stripes", patternScale=2, patternColor=dark)]))
lights = []
corners = [(0, (7.5, 7.5)), (0, (-7.5, -7.5)), (0, (7.5, -7.5)), (0, (-7.5, 7.5)), (60, (7.5, -7.5)), (60, (-7.5, 7.5)), (-60, (7.5, 7.5)), (-60, (-7.5, -7.5))]
for i, (z, (dx, dz)) in enumerate(corners, 1):
    lights.append(obj(f"TrafficLight{i}", [dx, 0, z + dz], children=[
        obj("Pole", [0, 2, 0], comps=[mesh("cylinder", [0.25, 4, 0.25], "#2b2d42")]),
        obj("Head", [0, 4.6, 0], comps=[mesh("box", [0.6, 1.6, 0.5], "#1b1b1b")]),
        obj("Red", [0, 5.1, -0.28], comps=[mesh("sphere", [0.35, 0.35, 0.35], "#ff3030", emissive=True)]),
        obj("Amber", [0, 4.6, -0.28], comps=[mesh("sphere", [0.35, 0.35, 0.35], "#5a4a10")]),
        obj("Green", [0, 4.1, -0.28], comps=[mesh("sphere", [0.35, 0.35, 0.35], "#104a20")]),
    ]))
trees = []
for i in range(14):
    x = rnd.choice([-1, 1]) * rnd.uniform(9, 10)
    z = rnd.uniform(-95, 95)
    if any(abs(z - rz) < 12 for rz in roads_z):
        continue
    trees.append(obj(f"Tree{i}", [round(x, 1), 0, round(z, 1)], children=[
        obj("Trunk", [0, 1.2, 0], comps=[mesh("cylinder", [0.4, 2.4, 0.4], "#7f5539")]),
        obj("Crown", [0, 3.2, 0], comps=[mesh("sphere", [2.6, 2.6, 2.6], "#40916c")]),
    ]))
traffic_cars = []
for i, (x, z, r, c) in enumerate([(3, 20, 0, "#d62828"), (-3, -20, 180, "#1d3557"), (40, -2.5, 90, "#f77f00"), (-35, 2.5, -90, "#6a994e"), (-60, -62.5, 90, "#ffffff")], 1):
    traffic_cars.append(obj(f"Car{i}", [x, 0, z], [0, r, 0], children=[
        obj("Body", [0, 0.75, 0], comps=[mesh("box", [1.8, 0.9, 4.2], c)]),
        obj("Cabin", [0, 1.45, -0.2], comps=[mesh("box", [1.6, 0.6, 2.2], "#22313f")]),
    ]))

levels = [None] + [{"template": f"templates/academy/level_{(i - 1) % 3 + 1}.json"} for i in range(1, 26)]
level_time = [0] + [120 + 10 * ((i * 7) % 13) for i in range(1, 26)]
level_time[1], level_time[2], level_time[3] = 120, 150, 180

def rect(amin, amax, pos, size, pivot=None):
    r = {"type": "UiRect", "anchorMin": amin, "anchorMax": amax, "anchoredPosition": pos, "sizeDelta": size}
    if pivot: r["pivot"] = pivot
    return r
def text(t, size, color="#ffffff", align="middle_center", bold=False):
    c = {"type": "Text", "text": t, "fontSize": size, "color": color, "alignment": align}
    if bold: c["bold"] = True
    return c
def label(name, amin, amax, pos, size, t, fs, **kw):
    return obj(name, comps=[rect(amin, amax, pos, size), text(t, fs, **kw)])
C = [0.5, 0.5]
row = lambda name, y, caption, value_obj, value: obj(name, comps=[rect(C, C, [0, y], [520, 50])], children=[
    obj("Caption", comps=[rect([0, 0], [0.6, 1], [0, 0], [0, 0]), text(caption, 30, "#14213d", "middle_left")]),
    obj(value_obj, comps=[rect([0.6, 0], [1, 1], [0, 0], [0, 0]), text(value, 34, "#e76f51", "middle_right", True)]),
])

canvas = obj("Canvas", comps=[{"type": "Canvas", "referenceResolution": [1280, 720]}], children=[
    obj("LevelLabel", comps=[rect([0, 1], [0, 1], [150, -40], [260, 56]), {"type": "Image", "color": "#14213dcc", "cornerRadius": 12}, text("Level", 30, "#fca311", bold=True), {"type": "ShowLevelNo", "levelno": "Canvas/LevelLabel"}]),
    obj("ingame_panel", children=[
        obj("GameTime", comps=[rect([0.5, 1], [0.5, 1], [0, -40], [180, 60]), {"type": "Image", "color": "#14213dcc", "cornerRadius": 12}, text("0", 40, "#ffffff", bold=True), {"type": "Timer", "timerText": "Canvas/ingame_panel/GameTime"}]),
    ]),
    obj("start_panel", comps=[rect(C, C, [0, 0], [640, 440]), {"type": "Image", "color": "#f1f1f1", "cornerRadius": 20}], children=[
        label("Title", [0.5, 1], [0.5, 1], [0, -50], [600, 60], "LEVEL START", 44, color="#14213d", bold=True),
        row("Passengers", 70, "Passengers", "Value", "0"),
        row("Bags", 10, "Bags", "Value", "0"),
        row("Time", -50, "Time (seconds)", "Value", "0"),
        obj("StartButton", comps=[rect([0.5, 0], [0.5, 0], [0, 70], [300, 80]), {"type": "Image", "color": "#2a9d8f", "cornerRadius": 16},
            {"type": "Button", "onClick": [{"target": "SoundPlayer", "component": "interactiveSound", "operation": "Click"}, {"target": "GameStarter", "component": "GameStarter", "operation": "callPanelShow"}]}],
            children=[obj("Label", comps=[text("START", 40, bold=True)])]),
    ]),
    obj("callPanel", comps=[rect([0.5, 0], [0.5, 0], [0, 200], [640, 90]), {"type": "Image", "color": "#14213de0", "cornerRadius": 16}], children=[
        obj("Message", comps=[text("A passenger is waiting: drive to the stop!", 30, "#ffd166")]),
    ]),
    obj("FadeScreen", comps=[{"type": "Image", "color": "#000000", "raycastTarget": False},
        {"type": "Animator", "defaultState": "fadeScreen"},
        {"type": "AnimTween", "state": "fadeScreen", "property": "alpha", "from": [0, 0, 0, 0], "to": [1, 1, 1, 1], "duration": 0.5}]),
])
controls = obj("ControlsCanvas", comps=[{"type": "Canvas", "referenceResolution": [1280, 720], "sortOrder": 1},
    {"type": "KitTouchInput", "kit": "Kit", "left": "ControlsCanvas/Left", "right": "ControlsCanvas/Right", "throttle": "ControlsCanvas/Accelerate", "brake": "ControlsCanvas/Brake"}], children=[
    obj(n, comps=[rect(a, a, p, [130, 130]), {"type": "Image", "color": "#ffffff55", "cornerRadius": 65}, {"type": "TouchArea"}], children=[obj("Label", comps=[text(t, 44, "#ffffff", bold=True)])])
    for n, a, p, t in [("Left", [0, 0], [110, 110], "<"), ("Right", [0, 0], [270, 110], ">"), ("Brake", [1, 0], [-270, 110], "B"), ("Accelerate", [1, 0], [-110, 110], "A")]
])
scene = {"objects": [
    obj("Main Camera", [-30, 60, -105], [32, 20, 0], tag="MainCamera", comps=[{"type": "Camera", "fieldOfView": 55, "farClip": 600}, {"type": "AudioListener"}]),
    obj("Sun", None, [50, -35, 0], comps=[{"type": "Light", "intensity": 1.05}, {"type": "Environment", "fogStart": 140, "fogEnd": 420}]),
    obj("City", children=[obj("Ground", comps=[mesh("plane", [240, 1, 240], "#5a8f3c", pattern="grass", patternScale=3, castShadows=False), {"type": "MeshCollider", "size": [240, 240]}]),
        obj("Roads", children=roads), obj("Pavements", children=pav), obj("Buildings", children=buildings), obj("TrafficLights", children=lights), obj("Trees", children=trees)]),
    obj("Traffic", children=traffic_cars),
    obj("BusMusic", active=False, comps=[{"type": "AudioSource", "clip": "music_2", "loop": True}, {"type": "AudioPause", "is_music": True}]),
    obj("SoundPlayer", tag="interactiveSound", comps=[{"type": "AudioSource", "playOnAwake": False},
        {"type": "interactiveSound", "Click_sound": "click", "crash_sound": "crash", "female_sound": "voice_female", "male_sound": "voice_male", "buses_sound": ["engine", "engine"]},
        {"type": "AudioPause", "is_sound": True}]),
    canvas,
    controls,
    obj("Kit", comps=[{"type": "MobileInput", "inputMode": 0, "controlsCanvas": "ControlsCanvas"}]),
    obj("GameStarter", comps=[{"type": "GameStarter",
        "traffic": "Traffic", "showLevelno": "Canvas/LevelLabel", "fadeScreen": "Canvas/FadeScreen", "start_panel": "Canvas/start_panel",
        "No_of_Passenger_in_Level": "Canvas/start_panel/Passengers/Value", "No_of_Bags_in_Level": "Canvas/start_panel/Bags/Value",
        "GivenTime": "Canvas/start_panel/Time/Value", "callPanel": "Canvas/callPanel", "GameTime": "Canvas/ingame_panel/GameTime",
        "ingame_panel": "Canvas/ingame_panel", "Players": [None, {"template": "templates/academy/player_bus.json"}], "PlayerBGMusic": [None, "BusMusic"],
        "Levels": levels, "controls_canvas": "ControlsCanvas", "level_no": 1, "LevelTime": level_time, "LevelReward": [0] * 26}]),
]}
head = "{\n  // An academy gameplay scene (also used for the medium and hard modes): a\n  // small city of roads, pavements, buildings and traffic lights; the level\n  // set-up places the stored level and the bus; the start panel, the\n  // countdown, the level label and the on-screen controls.\n  // Written by tools/make_academy_scene.py.\n"

def dump(v, ind=1):
    pad = "  " * ind
    one = json.dumps(v)
    if len(one) + len(pad) <= 190 or not isinstance(v, (dict, list)):
        return one
    if isinstance(v, list):
        return "[\n" + ",\n".join(pad + "  " + dump(x, ind + 1) for x in v) + "\n" + pad + "]"
    return "{\n" + ",\n".join(pad + "  " + json.dumps(k) + ": " + dump(x, ind + 1) for k, x in v.items()) + "\n" + pad + "}"
open(OUT, "w").write(head + '  "objects": ' + dump(scene["objects"], 1) + "\n}\n")
