#!/usr/bin/env python3
"""The README's desktop screenshots: the game windowed on Xvfb (Mesa's
software renderer, 1280x720), driven by the automation protocol
(docs/automation.md) to each view in VIEWS, one fresh run per view.

    tools/screenshots.py --game build/ci/src/app/drivingacademy --out docs/screenshots [--only NAME,...]

A view is a scene from the build table and a list of steps. A step is an
automation request (a dict with "op"), or one of the helpers below:
    {"camera": {"at": [dx, dy, dz], "look": [dx, dy, dz]}}
        holds the chase camera and puts the main camera at the player's
        position plus `at` (metres, in the player's own heading), looking at
        the player's position plus `look`.
    {"camera_at": {"at": [x, y, z], "look": [x, y, z]}}
        the same at fixed points of the scene.
    {"wait": seconds}   runs the game on for that long.
    {"until_held": seconds}
        runs the game on a frame at a time until a mission point holds the
        player's vehicle (the kit reports it held), for at most that long.
New views go into the table; tools/screenshots.sh runs this and the phone shots.
"""
import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

START = {"op": "click", "path": "Canvas/start_panel/StartButton"}

def level(mode, key, number, scene):
    """Stores a level as the menus would and loads its scene."""
    return [{"op": "store_set", "key": "mode", "type": "int", "value": mode},
            {"op": "store_set", "key": key, "type": "int", "value": number},
            {"op": "load", "name": scene}, {"wait": 1.0}]


EASY = level(1, "level_no", 1, "DrivingAcademy")
PARKING = level(4, "Parking_level", 1, "MadiumDrivingAcademy")
SNOW = level(3, "snow_level", 1, "HardDrivingAcademy")
# Race 3 against the computer's car, with a profile name; the opponent screen runs at once.
RACE = [{"op": "store_set", "key": "mode", "type": "int", "value": 2},
        {"op": "store_set", "key": "race_level", "type": "int", "value": 3},
        {"op": "store_set", "key": "username", "type": "text", "value": "Sam"},
        {"op": "store_set", "key": "setavater", "type": "int", "value": 1},
        {"op": "load", "name": "RaceMode"}]

def click(path, wait=0.3):
    return [{"op": "click", "path": path}, {"wait": wait}]


# A returning player (the name confirmed once) with some coins and levels.
PLAYER = [{"op": "store_set", "key": "openusername_Panel", "type": "int", "value": 1},
          {"op": "store_set", "key": "coins", "type": "int", "value": 2350},
          {"op": "store_set", "key": "unlock_level", "type": "int", "value": 4},
          {"op": "load", "name": "mainMenu"}, {"wait": 1.0}]
GARAGE = PLAYER + click("Canvas/main_panel/Play", 1.0)
MODES = GARAGE + click("Canvas/weapon_panel/Guns/Gun1/Owned/Drive", 7.2)

# name -> scene and the steps that reach the view (None: the steps of the view
# its name starts with), and optionally the window size; the PNG is
# docs/screenshots/<name>.png.
VIEWS = {
    "main-menu": {"scene": "mainMenu", "steps": PLAYER + [{"wait": 0.5}]},
    "settings": {"scene": "mainMenu", "steps": PLAYER + click("Canvas/main_panel/Links/Settings", 0.5)},
    "garage-owned": {"scene": "mainMenu", "steps": GARAGE},
    "garage-locked": {"scene": "mainMenu", "steps": GARAGE + click("Canvas/weapon_panel/Next")
                      + click("Canvas/weapon_panel/Next", 1.0)},
    "mode-panel": {"scene": "mainMenu", "steps": MODES},
    "level-grid": {"scene": "mainMenu", "steps": MODES + click("Canvas/mode_Panel/Modes/Easy/Normal", 0.8)
                   + click("Canvas/ParkingLevels/Pages/Page1/Level3/Unlocked", 0.5)},
    "profile": {"scene": "mainMenu", "steps": [
        {"wait": 1.0}, {"op": "set", "path": "Canvas/UserNamePanel/Card/Name", "component": "InputField", "field": "text",
         "value": "Sam"}] + click("Canvas/UserNamePanel/Card/Avatars/Avatar1", 0.5)},
    # The name typed on the on-screen keyboard (forced on, as a phone's browser has it).
    "profile-keyboard": {"scene": "mainMenu", "steps": [{"wait": 1.0}, {"op": "keyboard", "screen": True}]
                         + click("Canvas/UserNamePanel/Card/Name")
                         + [step for key in ("shift", "s", "a", "m") for step in
                            click("Canvas/UserNamePanel/Keyboard/Board/Keys/" + key, 0.1)] + [{"wait": 0.3}]},
    "level-start": {"scene": "mainMenu", "steps": EASY + [{"wait": 1.0}]},
    "driving": {
        "scene": "mainMenu",
        "steps": EASY + [START, {"wait": 0.5}, {"op": "drive", "throttle": 0.8}, {"wait": 3.0}],
    },
    "pause-panel": {
        "scene": "mainMenu",
        "steps": EASY + [START, {"wait": 1.0}, {"op": "click", "path": "Panels/ingame_panel/PauseButton"},
                         {"wait": 0.3}],
    },
    "success-panel": {
        "scene": "mainMenu",
        "steps": EASY + [START, {"wait": 1.0},
                         {"op": "invoke", "path": "Panels", "component": "ingamegui", "method": "Win_game"},
                         {"wait": 0.5}],
    },
    "fail-panel": {
        "scene": "mainMenu",
        "steps": EASY + [START, {"wait": 1.0},
                         {"op": "invoke", "path": "Panels", "component": "ingamegui", "method": "fail_game"},
                         {"wait": 0.5}],
    },
    "level-boarding": {
        "scene": "mainMenu",
        # Level 1: the bus rolls up to the academy's stop, whose post holds
        # it, and the passengers walk to its door as the screen starts to fade.
        "steps": EASY + [START, {"wait": 0.5}, {"op": "drive", "throttle": 0.6}, {"until_held": 20.0},
                         {"op": "drive", "throttle": 0.0},
                         {"camera": {"at": [7, 3.5, -7], "look": [3, 1, 1]}}, {"frames": 2}],
    },
    # The same moment in a phone's landscape viewport.
    "level-boarding-phone": {"scene": "mainMenu", "size": [844, 390], "steps": None},
    "parking-bay": {
        "scene": "mainMenu",
        # Level 1's bay in the first yard, seen over the bus's way in.
        "steps": PARKING + [START, {"wait": 1.0}, {"camera_at": {"at": [-4, 16, -66], "look": [-17, 0, -46]}},
                            {"wait": 0.2}],
    },
    "traffic-light": {
        "scene": "mainMenu",
        # The crossing at the town centre some seconds into a red phase: the
        # lights change together, so the whole town's traffic waits.
        "steps": EASY + [START, {"wait": 8.0}, {"camera_at": {"at": [16, 12, -30], "look": [0, 0, 0]}},
                         {"wait": 0.2}],
    },
    "crossing": {
        "scene": "mainMenu",
        # Pedestrians on the zebra by the academy.
        "steps": EASY + [START, {"wait": 4.0}, {"camera_at": {"at": [47, 4, -10], "look": [35, 0.8, 0]}},
                         {"wait": 0.2}],
    },
    "race-opponent": {"scene": "mainMenu", "steps": RACE + [{"wait": 5.8}]},
    "race-cutscene": {"scene": "mainMenu", "steps": RACE + [{"wait": 9.0}]},
    "race-driving": {
        "scene": "mainMenu",
        # The first-run vehicle is the city bus: clear of the start arch after 5 s.
        "steps": RACE + [{"wait": 11.3}, {"op": "drive", "throttle": 1.0, "steer": 0.0}, {"wait": 5.0},
                         {"op": "drive", "throttle": 0.6, "steer": -0.12}, {"wait": 0.6}],
    },
    "race-success": {
        "scene": "mainMenu",
        "steps": RACE + [{"wait": 11.3}, {"op": "drive", "throttle": 1.0}, {"wait": 2.8},
                         {"op": "invoke", "path": "Panels", "component": "RaceModeUI", "method": "Win_game"},
                         {"wait": 0.5}],
    },
    "snow-level": {
        "scene": "mainMenu",
        "steps": SNOW + [START, {"wait": 0.5}, {"op": "drive", "throttle": 0.7}, {"wait": 3.0}],
    },
}


class Game:
    def __init__(self, game, scene, data_dir, size):
        w, h = size
        cmd = ["xvfb-run", "-a", "-s", f"-screen 0 {w}x{h}x24", game, "--automation", "--scene", scene,
               "--data-dir", data_dir, "--no-ads", "--width", str(w), "--height", str(h), "--log-level", "warn"]
        env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)

    def request(self, req):
        self.proc.stdin.write(json.dumps(req) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError(f"the game ended before answering {req}")
        answer = json.loads(line)
        if not answer.get("ok"):
            raise RuntimeError(f"{req} was refused: {answer.get('error')}")
        return answer

    def close(self):
        try:
            self.request({"op": "quit"})
        finally:
            self.proc.stdin.close()
            self.proc.wait(timeout=30)


def aim_camera(game, eye, target):
    """Holds the chase camera and puts the main camera at eye, looking at target."""
    game.request({"op": "set", "path": "Main Camera", "component": "ChaseCamera", "field": "enabled", "value": False})
    d = [t - e for t, e in zip(target, eye)]
    pitch = math.degrees(math.atan2(-d[1], math.hypot(d[0], d[2])))
    heading = math.degrees(math.atan2(d[0], d[2]))
    for field, value in (("position", list(eye)), ("rotation", [pitch, heading, 0.0])):
        game.request({"op": "set", "path": "Main Camera", "component": "Transform", "field": field, "value": value})


def place_camera(game, at, look):
    player = game.request({"op": "find", "tag": "Player"})["objects"][0]
    px, py, pz = player["position"]
    yaw = math.radians(player["euler_angles"][1])
    # The player's heading: its forward is +z turned by yaw towards +x.
    def world(d):
        x, y, z = d
        return (px + x * math.cos(yaw) + z * math.sin(yaw), py + y, pz - x * math.sin(yaw) + z * math.cos(yaw))
    aim_camera(game, world(at), world(look))


def shoot(game_exe, name, view, out_dir, size, suffix=""):
    data = tempfile.mkdtemp(prefix="da-shots-")
    try:
        game = Game(game_exe, view["scene"], data, size)
        try:
            for step in view["steps"]:
                if "wait" in step:
                    game.request({"op": "advance", "seconds": step["wait"]})
                elif "until_held" in step:
                    for _ in range(int(step["until_held"] * 60)):
                        if game.request({"op": "kit"}).get("held"):
                            break
                        game.request({"op": "step", "frames": 1})
                    else:
                        raise RuntimeError(f"{name}: the vehicle was not held within {step['until_held']} s")
                elif "frames" in step:
                    game.request({"op": "step", "frames": step["frames"]})
                elif "camera" in step:
                    place_camera(game, step["camera"]["at"], step["camera"]["look"])
                elif "camera_at" in step:
                    aim_camera(game, step["camera_at"]["at"], step["camera_at"]["look"])
                else:
                    game.request(step)
            path = os.path.abspath(os.path.join(out_dir, f"{name}{suffix}.png"))
            game.request({"op": "screenshot", "file": path})
        finally:
            game.close()
    finally:
        shutil.rmtree(data, ignore_errors=True)
    print(f"screenshots: {path}", file=sys.stderr)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game")
    ap.add_argument("--out")
    ap.add_argument("--list", action="store_true", help="print the view names and stop")
    ap.add_argument("--only", default="", help="comma-separated view names (default: all)")
    ap.add_argument("--size", default="1280x720")
    ap.add_argument("--suffix", default="", help="added to each PNG's name (\"-phone\")")
    args = ap.parse_args()
    if args.list:
        print("\n".join(VIEWS))
        return
    if not args.game or not args.out:
        ap.error("--game and --out are needed")
    names = [n for n in args.only.split(",") if n] or list(VIEWS)
    unknown = [n for n in names if n not in VIEWS]
    if unknown:
        sys.exit(f"screenshots: unknown view {', '.join(unknown)} (views: {', '.join(VIEWS)})")
    w, h = (int(v) for v in args.size.split("x"))
    os.makedirs(args.out, exist_ok=True)
    for n in names:
        view = dict(VIEWS[n])
        if view["steps"] is None:
            view["steps"] = VIEWS[n.rsplit("-", 1)[0]]["steps"]
        shoot(args.game, n, view, args.out, tuple(view.get("size", (w, h))), args.suffix)


if __name__ == "__main__":
    main()
