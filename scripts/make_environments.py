#!/usr/bin/env python3
"""Writes the scenery of the three rounds: assets/templates/environments/Environment<N>.json and
their materials. Scenery only: the arena, its colliders and the ground a falling car lands on
belong to the round's gameplay template. Run from the repository root; the output is committed."""
import json
import math
import os
import random

ROUNDS = [
    # name, ground, far ground, accents (trees/rocks/stands), arena radius to keep clear
    {"theme": "Meadow", "ground": "#3f7d4a", "far": "#2f5e3c", "trunk": "#6b4a2e",
     "leaves": ["#2e8b57", "#3da35d", "#56b870"], "rock": "#7d8591", "stand": "#3b4f8c",
     "flags": ["#ffcc33", "#ff5e5e", "#4fc3f7"], "radius": 22},
    {"theme": "Canyon", "ground": "#b9784a", "far": "#8f5a3a", "trunk": "#5c3b22",
     "leaves": ["#c8a04a", "#a8b04a", "#d9b45a"], "rock": "#9b5f3f", "stand": "#7a3b5c",
     "flags": ["#ffe066", "#ff7f50", "#8fd3ff"], "radius": 25},
    {"theme": "Glacier", "ground": "#9fb8d6", "far": "#6f86a8", "trunk": "#4a4a5e",
     "leaves": ["#dfefff", "#b8d4f0", "#cfe3ff"], "rock": "#5d6b85", "stand": "#2c3a66",
     "flags": ["#7fffd4", "#ff6ec7", "#ffd166"], "radius": 28},
]


def material(name, color):
    return name, {"color": color}


def node(name, pos, components, rotation=None, scale=None, children=None):
    n = {"name": name, "position": [round(v, 3) for v in pos], "components": components}
    if rotation:
        n["rotation"] = rotation
    if scale:
        n["scale"] = scale
    if children:
        n["children"] = children
    return n


def renderer(mesh, mat):
    return {"type": "MeshRenderer", "mesh": mesh, "sharedMaterials": ["@materials/" + mat]}


def build(index, r):
    rng = random.Random(1000 + index)
    prefix = "Env%d" % index
    mats = dict([
        material(prefix + "Ground", r["ground"]),
        material(prefix + "FarGround", r["far"]),
        material(prefix + "Trunk", r["trunk"]),
        material(prefix + "Rock", r["rock"]),
        material(prefix + "Stand", r["stand"]),
    ])
    for i, c in enumerate(r["leaves"]):
        mats["%sLeaves%d" % (prefix, i)] = {"color": c}
    for i, c in enumerate(r["flags"]):
        mats["%sFlag%d" % (prefix, i)] = {"color": c}
    mats[prefix + "Ground"]["texture"] = {"pattern": "noise", "colors": [r["ground"], r["far"]], "tiling": [24, 24]}

    children = [
        # The ground lies well below the track, so the arena reads as a raised stage. Each view
        # draws it without the part that the track hides.
        node("Ground", [0, -9, 0], [renderer({"kind": "disc", "radius": 140, "segments": 48}, prefix + "Ground"),
                                    {"type": "GroundCutaway"}]),
        # Its top lies 1 cm under the ground's, so that where the two overlap the ground shows
        # instead of the two fighting over each pixel.
        node("FarRing", [0, -9.06, 0], [renderer({"kind": "ring", "radius": 260, "innerRadius": 139,
                                                  "height": 0.1, "segments": 48}, prefix + "FarGround")]),
    ]
    clear = r["radius"] + 14
    # Trees (or crystals) scattered in a band around the arena.
    for i in range(44):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(clear, 120)
        x, z = math.cos(a) * d, math.sin(a) * d
        h = rng.uniform(2.5, 5.5)
        leaves = "%sLeaves%d" % (prefix, rng.randrange(len(r["leaves"])))
        if index == 2:
            tree = node("Crystal%d" % i, [x, -9, z], [], children=[
                node("Spire", [0, h * 0.5, 0], [renderer({"kind": "cylinder", "radius": 0.9, "radiusTop": 0.05,
                                                          "height": h, "segments": 5}, leaves)])])
        else:
            tree = node("Tree%d" % i, [x, -9, z], [], children=[
                node("Trunk", [0, 0.6, 0], [renderer({"kind": "cylinder", "radius": 0.25, "radiusTop": 0.2,
                                                      "height": 1.2, "segments": 6}, prefix + "Trunk")]),
                node("Crown", [0, 1.2 + h * 0.5, 0], [renderer({"kind": "cylinder", "radius": 1.4, "radiusTop": 0.1,
                                                                "height": h, "segments": 7}, leaves)])])
        children.append(tree)
    for i in range(18):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(clear - 4, 110)
        s = rng.uniform(0.8, 2.4)
        children.append(node("Rock%d" % i, [math.cos(a) * d, -9 + s * 0.3, math.sin(a) * d],
                             [renderer({"kind": "sphere", "radius": s, "segments": 6, "rings": 4}, prefix + "Rock")],
                             rotation=[0, rng.uniform(0, 360), 0], scale=[1, 0.6, 1.2]))
    # Four grandstands facing the arena, with flags on poles between them.
    for i in range(4):
        a = math.radians(45 + 90 * i)
        d = r["radius"] + 9
        yaw = -math.degrees(a) - 90
        children.append(node("Stand%d" % i, [math.cos(a) * d, -9, math.sin(a) * d], [], rotation=[0, yaw, 0],
                             children=[node("Steps", [0, 3, 0], [renderer({"kind": "wedge", "size": [14, 6, 5]},
                                                                          prefix + "Stand")])]))
    for i in range(8):
        a = math.radians(22.5 * (2 * i + 1) / 2 * 2)
        d = r["radius"] + 6
        flag = "%sFlag%d" % (prefix, i % len(r["flags"]))
        children.append(node("Flag%d" % i, [math.cos(a) * d, -9, math.sin(a) * d], [], children=[
            node("Pole", [0, 4, 0], [renderer({"kind": "cylinder", "radius": 0.08, "height": 8, "segments": 6},
                                              prefix + "Trunk")]),
            node("Cloth", [0.8, 7.3, 0], [renderer({"kind": "box", "size": [1.6, 1.0, 0.05]}, flag)])]))
    tree = {"name": "Environment%d" % index, "components": [{"type": "EnvironmentController"}], "children": children}
    return tree, mats


def main():
    os.makedirs("assets/templates/environments", exist_ok=True)
    os.makedirs("assets/materials", exist_ok=True)
    for i, r in enumerate(ROUNDS):
        tree, mats = build(i, r)
        with open("assets/templates/environments/Environment%d.json" % i, "w") as f:
            json.dump(tree, f, indent=1)
            f.write("\n")
        for name, m in mats.items():
            with open("assets/materials/%s.json" % name, "w") as f:
                json.dump(m, f, indent=1)
                f.write("\n")


if __name__ == "__main__":
    main()
