#!/usr/bin/env python3
"""Writes the three gameplay templates (assets/templates/gameplay/RoundN.json) and their materials.

A round is a flat disc of track around a central hole piece, with wall triggers just outside its
edge, dips, a barrier and a bottom body for the hole, the ground below (tagged "UnderGround" under
the arena and "Field" around it), the markers and the car parent.
Later rounds are larger, hold more cars and more hazards. Run from the repository root; the
output is deterministic.
"""
import json
import math
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# Physics layers (named by the game at start-up, see game/match/GameLayers).
LAYER_DEFAULT = 0
LAYER_OBSTACLE = 10
LAYER_HAZARD_MARK = 11
LAYER_HAZARD = 12
LAYER_PICKUP = 13

ROUNDS = [
    # radius, hole radius, dips (angle degrees, distance fraction, radius), pillars, rivals, temp targets.
    # Dips and pillars keep off the ring of start markers (0.6 of the radius) and off the human's
    # line into the centre (angle 180), so that no car starts in or drives at once into a hazard.
    dict(radius=22, hole=4.5, sectors=32,
         dips=[(60, 0.36, 1.9), (240, 0.82, 1.9)],
         pillars=[], rivals=9, targets=8),
    dict(radius=25, hole=5.5, sectors=36,
         dips=[(30, 0.4, 2.0), (150, 0.84, 2.0), (270, 0.4, 2.0)],
         pillars=[(90, 0.42, 1.4), (210, 0.84, 1.4), (330, 0.42, 1.4)], rivals=11, targets=9),
    dict(radius=28, hole=7.0, sectors=40,
         dips=[(45, 0.4, 2.0), (135, 0.84, 2.2), (225, 0.84, 2.2), (315, 0.4, 2.0)],
         pillars=[(0, 0.4, 1.3), (90, 0.82, 1.3), (270, 0.82, 1.3)], rivals=13, targets=10),
]

TRACK_THICKNESS = 1.0
# The longest car (the bus's body).
CAR_LENGTH = 4.8
FIELD_SIZE = 600.0
# Half the width of the widest car, with room for its hazard sensor.
CAR_HALF_WIDTH = 1.5
RESPAWN_MARKERS = 6
RESPAWN_CLEAR_SECONDS = 3.0
# From a respawn marker to the edge behind it: half a car and room to take a knock.
RESPAWN_BACK_ROOM = 5.0
# How the human's car sets off (game/cars): a wait, then this acceleration up to its top speed.
START_WAIT = 0.2
ACCELERATION = 10.0


def fastest_human_car():
    speeds = []
    folder = os.path.join(ROOT, "templates", "cars", "human")
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name)) as f:
            for c in json.load(f).get("components", []):
                if c.get("type") == "PlayerCarMovement":
                    speeds.append(c["speed"])
    return max(speeds)


def straight_run(seconds):
    """How far the fastest car drives from standing in that many seconds."""
    top = fastest_human_car()
    t = seconds - START_WAIT
    accelerating = min(t, top / ACCELERATION)
    return 0.5 * ACCELERATION * accelerating ** 2 + top * (t - accelerating)


def r3(v):
    return [round(x, 3) for x in v]


def polar(angle_deg, distance):
    a = math.radians(angle_deg)
    # Angle 0 is +z, growing clockwise seen from above (toward +x).
    return math.sin(a) * distance, math.cos(a) * distance


def renderer(mesh, material):
    return {"type": "MeshRenderer", "mesh": mesh, "sharedMaterials": ["@materials/" + material]}


def track_floor(R):
    """The whole disc as one collider while the hole is closed: a car on it touches one shape
    instead of the several slabs whose boxes reach under it."""
    return {"name": "Floor", "position": [0, -TRACK_THICKNESS / 2, 0],
            "components": [{"type": "CylinderCollider", "radius": R, "height": TRACK_THICKNESS}]}


def track_slabs(R, r_in, sectors, y):
    """Collision slabs covering the ring between r_in and R; each is as wide as its sector at the rim.
    They overlap, so they carry no mesh: one ring draws the surface without coplanar faces.
    They stand under the hole's barrier and come with it, before the floor disc leaves."""
    slabs = []
    width = 2 * R * math.tan(math.pi / sectors) * 1.01
    length = R - r_in
    for k in range(sectors):
        angle = 360.0 * k / sectors
        x, z = polar(angle, r_in + length / 2)
        slabs.append({
            "name": "Slab%02d" % k,
            "position": r3([x, y, z]),
            "rotation": [0, round(angle, 3), 0],
            "components": [{"type": "BoxCollider", "size": r3([width, TRACK_THICKNESS, length])}],
        })
    return slabs


def wall_ring(R, count):
    """Thin wall triggers just outside the edge: a car's hazard sensor meets one as it is pushed off."""
    walls = []
    radius = R + 0.9
    width = 2 * radius * math.tan(math.pi / count) * 1.05
    for k in range(count):
        angle = 360.0 * (k + 0.5) / count
        x, z = polar(angle, radius)
        walls.append({
            "name": "Wall%02d" % k, "tag": "Wall", "layer": LAYER_HAZARD,
            "position": r3([x, 0.5, z]), "rotation": [0, round(angle, 3), 0],
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": r3([width, 3.0, 0.6])}],
        })
    return walls


def edge_marks(R, count):
    """Markers just past the edge that only the rivals' probe rays see, so they steer back in."""
    marks = []
    radius = R + 0.6
    width = 2 * radius * math.tan(math.pi / count) * 1.05
    for k in range(count):
        angle = 360.0 * (k + 0.5) / count
        x, z = polar(angle, radius)
        marks.append({
            "name": "EdgeMark%02d" % k, "layer": LAYER_HAZARD_MARK,
            "position": r3([x, 1.0, z]), "rotation": [0, round(angle, 3), 0],
            "components": [{"type": "BoxCollider", "size": r3([width, 2.0, 0.3])}],
        })
    return marks


def dip(k, angle, frac, radius, R):
    x, z = polar(angle, R * frac)
    return {
        "name": "Dip%d" % k, "tag": "Dip", "layer": LAYER_HAZARD,
        "position": r3([x, 0, z]),
        "components": [{"type": "CylinderCollider", "isTrigger": True, "radius": round(radius * 0.8, 3), "height": 1.2}],
        "children": [
            {"name": "Pit", "position": [0, 0.012, 0],
             "components": [renderer({"kind": "disc", "radius": radius, "segments": 14}, "arena/Dip")]},
            {"name": "Rim", "position": [0, 0.02, 0],
             "components": [renderer({"kind": "ring", "radius": radius + 0.25, "innerRadius": radius, "height": 0, "segments": 14},
                                     "arena/DipRim")]},
            {"name": "Mark", "layer": LAYER_HAZARD_MARK, "position": [0, 1.0, 0],
             "components": [{"type": "CylinderCollider", "radius": round(radius * 0.9, 3), "height": 2.0}]},
        ],
    }


def pillar(k, angle, frac, radius, R):
    x, z = polar(angle, R * frac)
    return {
        "name": "Pillar%d" % k, "tag": "Obstacle", "layer": LAYER_OBSTACLE,
        "position": r3([x, 0.75, z]),
        "components": [renderer({"kind": "cylinder", "radius": radius, "radiusTop": radius * 0.85, "height": 1.5, "segments": 10},
                                "arena/Pillar"),
                       {"type": "CylinderCollider", "radius": radius, "height": 1.5}],
        "children": [{"name": "Cap", "position": [0, 0.78, 0],
                      "components": [renderer({"kind": "cylinder", "radius": radius * 0.9, "radiusTop": radius * 0.6,
                                               "height": 0.12, "segments": 10}, "arena/PillarCap")]}],
    }


# Attractors (angle degrees, distance fraction, reach): a whirl on the track that draws cars in,
# placed over a dip so that a car fighting near it has to steer against the pull.
ATTRACTORS = {1: [(270, 0.4, 5.0)], 2: [(45, 0.4, 5.5), (315, 0.4, 5.5)]}
ATTRACTOR_MASS = 10


def attractor(k, angle, frac, reach, R):
    x, z = polar(angle, R * frac)
    return {
        "name": "Attractor%d" % k, "layer": LAYER_PICKUP, "position": r3([x, 0, z]),
        "components": [{"type": "RigidBody", "mass": ATTRACTOR_MASS, "isKinematic": True, "useGravity": False},
                       {"type": "SphereCollider", "isTrigger": True, "radius": reach},
                       {"type": "Attractor", "power": 5}],
        "children": [{"name": "Whirl", "position": [0, 0.015, 0],
                      "components": [renderer({"kind": "ring", "radius": reach, "innerRadius": reach - 0.35,
                                               "height": 0, "segments": 28}, "arena/Whirl"),
                                     {"type": "MaterialOffsetScrolling", "scrollSpeed": 0.4}]}],
    }


def gameplay(index):
    cfg = ROUNDS[index]
    R, hole = cfg["radius"], cfg["hole"]
    children = []

    track = {"name": "Track", "position": [0, 0, 0], "children": [track_floor(R)]}
    track["children"].append({"name": "Surface", "position": [0, -TRACK_THICKNESS / 2, 0],
                              "components": [renderer({"kind": "ring", "radius": R, "innerRadius": hole,
                                                       "height": TRACK_THICKNESS, "segments": cfg["sectors"]},
                                                      "arena/Track")]})
    track["children"].append({"name": "Rim", "position": [0, -0.02, 0],
                              "components": [renderer({"kind": "ring", "radius": R + 0.25, "innerRadius": R - 0.5,
                                                       "height": 0.06, "segments": cfg["sectors"]}, "arena/Rim")]})
    track["children"].append({"name": "Skirt", "position": [0, -0.72, 0],
                              "components": [renderer({"kind": "ring", "radius": R + 0.02, "innerRadius": R - 0.4,
                                                       "height": 1.4, "segments": cfg["sectors"]}, "arena/Skirt")]})
    children.append(track)

    # The hole: the floor disc covers it until the piece has sunk; the ring of slabs around it
    # comes with the barrier (below), so the track stays under every car outside the hole.
    children.append({"name": "TrackHole", "position": [0, -TRACK_THICKNESS / 2 + 0.004, 0],
                     "components": [renderer({"kind": "cylinder", "radius": hole, "radiusTop": hole, "height": TRACK_THICKNESS,
                                              "segments": 24}, "arena/HolePiece")],
                     "children": [{"name": "Seam", "position": [0, 0.5, 0],
                                   "components": [renderer({"kind": "ring", "radius": hole, "innerRadius": hole - 0.3,
                                                            "height": 0, "segments": 24}, "arena/HoleSeam")]}]})
    children.append({"name": "HoleBarrier", "tag": "Obstacle", "layer": LAYER_OBSTACLE, "active": False,
                     "position": [0, 1.0, 0],
                     "components": [{"type": "CylinderCollider", "radius": round(hole + 0.3, 3), "height": 3.0}],
                     "children": [{"name": "Ring", "tag": "Untagged", "layer": LAYER_DEFAULT, "position": [0, -1.0, 0],
                                   "children": track_slabs(R, hole, cfg["sectors"], -TRACK_THICKNESS / 2)},
                                  {"name": "Band", "position": [0, -0.7, 0],
                                   "components": [renderer({"kind": "ring", "radius": hole + 0.3, "innerRadius": hole + 0.05,
                                                            "height": 0.6, "segments": 24}, "arena/Barrier")]}]})
    children.append({"name": "HoleBottom", "tag": "UnderGround", "active": False, "position": [0, -7.0, 0],
                     "components": [{"type": "CylinderCollider", "radius": hole + 1.0, "height": 1.0}]})

    # Ground below: "UnderGround" straight under the arena, "Field" around it.
    children.append({"name": "UnderGround", "tag": "UnderGround", "position": [0, -8.0, 0],
                     "components": [{"type": "CylinderCollider", "radius": R + 6, "height": 1.0}]})
    # A car thrown off at a wall leaves at up to ~65 m/s and takes ~1.4 s to come down: the field
    # reaches far enough out to catch every throw.
    children.append({"name": "Field", "tag": "Field", "position": [0, -9.0, 0],
                     "components": [{"type": "BoxCollider", "size": [FIELD_SIZE, 1.0, FIELD_SIZE]}]})

    children.append({"name": "Walls", "children": wall_ring(R, cfg["sectors"])})
    children.append({"name": "EdgeMarks", "children": edge_marks(R, cfg["sectors"])})
    children.append({"name": "Dips", "children": [dip(k, *d, R) for k, d in enumerate(cfg["dips"])]})
    if index in ATTRACTORS:
        children.append({"name": "Attractors",
                         "children": [attractor(k, *a, R) for k, a in enumerate(ATTRACTORS[index])]})
    if cfg["pillars"]:
        children.append({"name": "Pillars", "children": [pillar(k, *p, R) for k, p in enumerate(cfg["pillars"])]})

    # Markers. Angle 180 is the human's side (toward -z); the rivals stand around the arena facing its centre.
    human_angle = 180.0
    hx, hz = polar(human_angle, R * 0.6)
    children.append({"name": "PlayerStart", "position": r3([hx, 0, hz]), "rotation": [0, 0, 0]})
    # A rival is pulled towards an attractor as soon as any part of it is inside the pull: during the
    # lobby, where it stands still, that drags it into the dip below. Its marker keeps a car's
    # length clear of every pull and keeps off the dips and pillars; a marker of the ring that
    # would not moves out towards the edge at the same angle, never closer than a car's length to it.
    pulls = [(polar(a, R * f), reach + CAR_LENGTH) for a, f, reach in ATTRACTORS.get(index, [])]
    start_hazards = [(polar(a, R * f), r + 2.5) for a, f, r in cfg["dips"] + cfg["pillars"]]
    rivals = []
    for k in range(cfg["rivals"]):
        angle = human_angle + 360.0 * (k + 1) / (cfg["rivals"] + 1)
        for frac in (0.6, 0.7, 0.8):
            x, z = polar(angle, R * frac)
            if R * (1 - frac) >= CAR_LENGTH and \
                    all(math.hypot(x - px, z - pz) >= keep for (px, pz), keep in pulls + start_hazards):
                break
        else:
            raise SystemExit("round %d: no start for rival %d clear of the pulls and hazards" % (index, k))
        rivals.append({"name": "RivalStart%02d" % k, "position": r3([x, 0, z]),
                       "rotation": [0, round((angle + 180.0) % 360.0, 3), 0]})
    children.append({"name": "RivalStarts", "children": rivals})
    hazards = [(polar(a, R * f), r + 3.0) for a, f, r in cfg["dips"]] + \
              [(polar(a, R * f), r + 2.5) for a, f, r in cfg["pillars"]]

    def clear_spot(angle, frac, avoid=()):
        # Turns the spot round the arena until it keeps its distance from every dip and pillar
        # (and whatever else it is to avoid).
        for step in range(24):
            x, z = polar(angle + 15 * step, R * frac)
            if all(math.hypot(x - hx, z - hz) >= keep for (hx, hz), keep in hazards + list(avoid)):
                return x, z
        raise SystemExit("round %d: no clear spot at %.2f of the radius" % (index, frac))

    # The car brought back after a continue takes the start marker's heading (+z) wherever it
    # stands and drives off at once, before the player has seen where it points. Its markers stand
    # in the back half of the arena on lines along that heading, far enough from the far edge that
    # the fastest car driving straight on stays on the track for RESPAWN_CLEAR_SECONDS, its line
    # clear of every dip and pull. They stand a car's width apart and wholly outside the pulls.
    reach = straight_run(RESPAWN_CLEAR_SECONDS) + 1.0
    strip_hazards = [(polar(a, R * f), r * 0.8 + CAR_HALF_WIDTH + 0.5) for a, f, r in cfg["dips"]] + \
                    [(polar(a, R * f), pull + CAR_HALF_WIDTH + 0.5) for a, f, pull in ATTRACTORS.get(index, [])]
    marker_keep = [(at, 4.5) for at, _ in strip_hazards[:len(cfg["dips"])]] + \
                  [(at, keep - CAR_LENGTH / 2) for at, keep in pulls]
    # A pillar met head-on stops the car where it is; one met off its middle throws it aside.
    pillars = [(polar(a, R * f), r + CAR_HALF_WIDTH + 0.5) for a, f, r in cfg["pillars"]]

    def line_clear(x, z):
        # The strip a car sweeps from (x, z) for the length it drives.
        for (px, pz), keep in strip_hazards + [p for p in pillars if abs(p[0][0] - x) >= 0.5]:
            nearest = min(max(pz, z), z + reach)
            if math.hypot(px - x, pz - nearest) < keep:
                return False
        return True

    respawns = []
    for x in (0.0, -3.5, 3.5, -7.0, 7.0, -10.5, 10.5):
        edge = math.sqrt(R * R - x * x)
        z = -edge + RESPAWN_BACK_ROOM
        while z + reach <= edge and len(respawns) < RESPAWN_MARKERS:
            apart = all(math.hypot(x - r["position"][0], z - r["position"][2]) >= 3.5 for r in respawns)
            if apart and line_clear(x, z) and \
                    all(math.hypot(x - px, z - pz) >= keep for (px, pz), keep in marker_keep):
                respawns.append({"name": "Respawn%d" % len(respawns), "position": r3([x, 0, z])})
            z += CAR_LENGTH
    if len(respawns) < 3:
        raise SystemExit("round %d: only %d respawn markers fit" % (index, len(respawns)))
    children.append({"name": "Respawns", "children": respawns})
    targets = []
    for k in range(cfg["targets"]):
        x, z = clear_spot(20 + 360.0 * k / cfg["targets"], 0.35 if k % 2 == 0 else 0.72)
        targets.append({"name": "Target%02d" % k, "tag": "TempTarget", "layer": LAYER_PICKUP, "position": r3([x, 0.8, z]),
                        "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 1.5}]})
    children.append({"name": "TempTargets", "children": targets})
    children.append({"name": "Cars"})

    controller = {
        "type": "GameController",
        "tempTargets": ["#TempTargets/" + t["name"] for t in targets],
        "gameAICars": ["@templates/cars/ai/Car%02d" % i for i in range(16)],
        "gamePlayerCars": ["@templates/cars/human/Car%02d" % i for i in range(16)],
        "playerCarPosition": "#PlayerStart",
        "playerRespawnOptions": ["#Respawns/" + r["name"] for r in respawns],
        "aiCarPositionsList": ["#RivalStarts/" + r["name"] for r in rivals],
        "carsParent": "#Cars",
        "environmentTrack": "#Track",
        "trackHoleObj": "#TrackHole",
        "obstacleColliderObj": "#HoleBarrier",
        "deepColliderObj": "#HoleBottom",
        "existingColliderObjList": ["#Track/Floor"],
        # Made by scripts/make_effect_templates.py.
        "confettiRainbowExpPref": "@templates/effects/ConfettiRainbow",
        "shieldPowerUpPref": "@templates/effects/ShieldPowerUp",
    }
    return {"name": "GamePlayRound%d" % index, "components": [controller], "children": children}


MATERIALS = {
    "arena/Track": {"color": [0.44, 0.47, 0.52, 1]},
    "arena/Rim": {"color": [0.95, 0.95, 0.95, 1], "texture": {"pattern": "stripes", "colors": [[0.95, 0.95, 0.95, 1], [0.85, 0.15, 0.12, 1]], "tiling": [48, 1]}},
    "arena/Skirt": {"color": [0.32, 0.34, 0.38, 1]},
    "arena/HolePiece": {"color": [0.4, 0.43, 0.48, 1]},
    "arena/HoleSeam": {"color": [0.3, 0.3, 0.32, 1]},
    "arena/Barrier": {"color": [1, 0.75, 0.1, 1], "texture": {"pattern": "stripes", "colors": [[1, 0.75, 0.1, 1], [0.1, 0.1, 0.1, 1]], "tiling": [16, 1]}},
    "arena/Dip": {"color": [0.18, 0.19, 0.22, 1]},
    "arena/DipRim": {"color": [0.95, 0.55, 0.1, 1]},
    "arena/Pillar": {"color": [0.42, 0.45, 0.52, 1]},
    "arena/Whirl": {"color": [0.45, 0.8, 1, 0.8], "texture": {"pattern": "stripes", "colors": [[0.45, 0.8, 1, 0.8], [0.15, 0.3, 0.6, 0.6]], "tiling": [14, 1]}},
    "arena/PillarCap": {"color": [0.95, 0.55, 0.1, 1]},
}


def write(path, doc):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    for i in range(3):
        write("templates/gameplay/Round%d.json" % i, gameplay(i))
    for path, doc in MATERIALS.items():
        write("materials/" + path + ".json", doc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
