#!/usr/bin/env python3
"""Broken level folders: the game and levelcheck each print one clear line
naming the fault, exit with a failure code, and never crash or hang.
   broken_levels_test.py GAME LEVELCHECK"""
import json, os, subprocess, sys, tempfile

# Under the sanitizer run the preload is meant for the programs under test,
# not for this interpreter: the CMake wrapper hands it over in SB_CHILD_PRELOAD.
child_env = dict(os.environ)
if child_env.get("SB_CHILD_PRELOAD"):
    child_env["LD_PRELOAD"] = child_env.pop("SB_CHILD_PRELOAD")

game, levelcheck = sys.argv[1], sys.argv[2]

LINE = {"name": "Line", "id": "line", "spline": {"closed": True, "points": [[-10, -10], [-10, 10], [10, 10], [10, -10]]}}
AREA = {"name": "Area", "id": "area", "spline": {"closed": True, "points": [[-10, -10], [-10, 10], [10, 10], [10, -10]]},
        "colorAreaPoints": {"points": [[0, 0]]}}


def level(objects=None, **top):
    doc = {"format": 1, "outlineSplines": ["line"], "colorSplines": ["area"], "objects": objects or [LINE, AREA]}
    doc.update(top)
    return json.dumps(doc)


def area_with(**changes):
    a = json.loads(json.dumps(AREA))
    for k, v in changes.items():
        if k == "points":
            a["spline"]["points"] = v
        else:
            a["colorAreaPoints"][k] = v
    return level([LINE, a])


def nested_children(n):
    return ('{"format": 1, "outlineSplines": ["line"], "colorSplines": ["area"], "objects": [' + json.dumps(LINE) + ", " +
            json.dumps(AREA) + ", " + '{"name": "a", "children": [' * n + '{"name": "z"}' + "]}" * n + "]}")


def corner_outline(n):
    pts = [[-40 + 80 * i / n, (i % 2) * 1.0] for i in range(n)]
    return level([{"name": "Line", "id": "line", "spline": {"samplesPerSegment": 1, "points": pts}}, AREA])


def nan_transform():
    node = {"name": "Deep", "id": "line", "spline": {"points": [[1, 1], [2, 2]]}}
    for i in range(6):
        node = {"name": "N%d" % i, "scale": 1e7, "children": [node]}
    return level([node, AREA])


CASES = [  # (name, level text, catalogue text or None, what the line says)
    ("ten thousand nested children", nested_children(10700), None, "values nest deeper than 64 levels"),
    ("fifty thousand nested arrays", level().replace('"name": "Line"', '"name": "Line", "position": ' + "[" * 50000 + "]" * 50000, 1),
     None, "values nest deeper than 64 levels"),
    ("no colourable area", level([LINE, {k: v for k, v in AREA.items() if k != "colorAreaPoints"}]), None,
     "a level needs at least one colourable area"),
    ("an area without coverage points", level([LINE, dict(AREA, colorAreaPoints={"points": []})]), None,
     "a colourable area needs at least one coverage point"),
    ("a counter-clockwise ring", area_with(points=[[-10, -10], [10, -10], [10, 10], [-10, 10]]), None, "runs counter-clockwise"),
    ("a zero-width area", level([LINE, dict(AREA, spline={"closed": True, "samplesPerSegment": 1,
                                                          "points": [[0, -10], [0, 10], [0.001, 10], [0.001, -10]]})]), None,
     "an area must be at least 0.01 across"),
    ("an outline of 100,000 corner points", corner_outline(100000), None, "a spline may have at most 2000"),
    ("transforms out of range", nan_transform(), None, "not a finite position"),
    ("too many areas", level(colorSplines=["area"] * 101), None, "a level may have at most 100"),
    ("not JSON", "{\"objects\": [", None, "not valid JSON"),
    ("a catalogue nested fifty thousand deep", level(), '{"levels": ' + "[" * 50000 + "]" * 50000 + "}",
     "values nest deeper than 64 levels"),
]

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for i, (name, text, catalogue, says) in enumerate(CASES):
        folder = os.path.join(tmp, "case%d" % i)
        os.makedirs(os.path.join(folder, "levels"))
        with open(os.path.join(folder, "levels", "level.json"), "w") as f:
            f.write(text)
        with open(os.path.join(folder, "levels", "catalogue.json"), "w") as f:
            f.write(catalogue or '{"levels": ["level.json"]}')
        runs = [("levelcheck", [levelcheck, "--no-icon", os.path.join(folder, "levels", "catalogue.json")]),
                ("game", [game, "--headless", "--content", folder])]
        for who, cmd in runs:
            try:
                p = subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=20, env=child_env)
            except subprocess.TimeoutExpired:
                print("FAIL %s: %s hangs" % (name, who))
                failures += 1
                continue
            out = [l for l in (p.stdout + p.stderr).splitlines() if l.strip()]
            fault = [l for l in out if says in l]
            problem = None
            if p.returncode < 0 or p.returncode >= 128:
                problem = "crashed (exit %d)" % p.returncode
            elif p.returncode == 0:
                problem = "accepted the level"
            elif len(fault) != 1:
                problem = "printed %d lines saying %r" % (len(fault), says)
            elif len(fault[0]) > 400:
                problem = "printed a line of %d characters" % len(fault[0])
            if problem:
                print("FAIL %s: %s %s\n  %s" % (name, who, problem, "\n  ".join(l[:200] for l in out[:6])))
                failures += 1
            else:
                print("ok   %s: %s: %s" % (name, who, fault[0][:160]))
print("%d of %d runs failed" % (failures, 2 * len(CASES)))
sys.exit(1 if failures else 0)
