#!/usr/bin/env python3
"""Writes the car templates under assets/templates/cars/ and their materials.

Each of the 16 models is a low-poly body composed of primitives (bodies/CarNN.json, deriving
from CarBase.json); the human's version (human/CarNN.json) and the rival's (ai/CarNN.json)
derive from the body and add the driving components with their tuning. The tuning comes from
the model's ratings (speed, drift, weight) by the formulas in tuning(), so that a faster,
driftier or heavier rating feels so in play. Run from the repository root; the output is
deterministic, so a re-run after editing this file shows its effect in the diff.
"""
import json
import math
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# Ratings and resting heights of the car index tables (game data), repeated here because the
# templates are data: a test checks that the two agree.
SPEED = [12, 12, 10, 13, 13, 14, 12, 14, 14, 10, 15, 15, 16, 14, 15, 18]
DRIFT = [4, 5, 4, 6, 6, 6, 4, 5, 6, 3, 6, 6, 7, 5, 5, 7]
WEIGHT = [1.0, 1.2, 1.3, 0.7, 0.9, 1.0, 1.3, 1.2, 0.8, 1.5, 0.9, 1.0, 1.0, 1.4, 2.0, 1.2]
HEIGHT = [0.75, 0.7, 0.85, 0.55, 0.7, 0.9, 0.65, 0.8, 0.65, 1.3, 0.7, 0.55, 0.5, 0.8, 1.0, 0.65]

# Physics layers the templates use (named by the game at start-up, see game/match/GameLayers).
LAYER_CAR = 8
LAYER_CAR_SENSOR = 9
LAYER_OBSTACLE = 10
LAYER_HAZARD_MARK = 11
OBSTACLE_MASK = (1 << LAYER_OBSTACLE) | (1 << LAYER_HAZARD_MARK)

# The shape of each model. Lengths in world units; the car faces +z.
#   kind: silhouette; L, W: body length and width; body: height of the lower body;
#   clearance: body bottom above the ground; cabin: (length, height, z offset, top taper);
#   wheel: (radius, width); axle: wheelbase half-length as a fraction of L; extras: details.
MODELS = [
    dict(title="Hatch", L=3.3, W=1.75, body=0.5, clearance=0.3, cabin=(1.7, 0.55, -0.25, 0.8), wheel=(0.38, 0.3), axle=0.33, extras=["bumpers"]),
    dict(title="Pickup", L=3.9, W=1.85, body=0.55, clearance=0.3, cabin=(1.2, 0.6, 0.45, 0.85), wheel=(0.4, 0.32), axle=0.34, extras=["bed", "bumpers"]),
    dict(title="Jeep", L=3.5, W=1.9, body=0.65, clearance=0.4, cabin=(1.6, 0.6, -0.3, 0.95), wheel=(0.45, 0.38), axle=0.32, extras=["spare", "rollbar"]),
    dict(title="Buggy", L=2.9, W=1.8, body=0.35, clearance=0.25, cabin=(1.0, 0.45, -0.3, 0.7), wheel=(0.4, 0.42), axle=0.36, extras=["cage"]),
    dict(title="Coupe", L=3.6, W=1.8, body=0.45, clearance=0.3, cabin=(1.5, 0.45, -0.2, 0.7), wheel=(0.37, 0.3), axle=0.34, extras=["spoiler"]),
    dict(title="Suv", L=3.8, W=1.95, body=0.7, clearance=0.35, cabin=(2.3, 0.6, -0.35, 0.9), wheel=(0.44, 0.34), axle=0.33, extras=["roofrack", "bumpers"]),
    dict(title="Muscle", L=3.9, W=1.9, body=0.5, clearance=0.25, cabin=(1.5, 0.45, -0.4, 0.75), wheel=(0.38, 0.36), axle=0.35, extras=["scoop", "spoiler"]),
    dict(title="Truck", L=4.1, W=1.95, body=0.65, clearance=0.35, cabin=(1.4, 0.65, 0.6, 0.9), wheel=(0.43, 0.34), axle=0.35, extras=["bed", "lightbar"]),
    dict(title="Sports", L=3.7, W=1.85, body=0.4, clearance=0.25, cabin=(1.4, 0.4, -0.15, 0.65), wheel=(0.36, 0.32), axle=0.35, extras=["spoiler", "splitter"]),
    dict(title="Bus", L=4.8, W=2.1, body=1.3, clearance=0.45, cabin=(4.2, 0.5, 0.0, 0.98), wheel=(0.55, 0.4), axle=0.36, extras=["windows", "bumpers"]),
    dict(title="Rally", L=3.4, W=1.8, body=0.5, clearance=0.35, cabin=(1.7, 0.5, -0.3, 0.8), wheel=(0.39, 0.32), axle=0.33, extras=["spoiler", "lightbar"]),
    dict(title="Roadster", L=3.5, W=1.8, body=0.4, clearance=0.22, cabin=(0.9, 0.3, -0.4, 0.6), wheel=(0.36, 0.3), axle=0.35, extras=["rollbar"]),
    dict(title="Formula", L=4.2, W=1.9, body=0.3, clearance=0.2, cabin=(0.8, 0.3, -0.3, 0.6), wheel=(0.4, 0.45), axle=0.38, extras=["wings", "nose"]),
    dict(title="Hauler", L=4.4, W=2.0, body=0.7, clearance=0.4, cabin=(1.5, 0.75, 0.95, 0.9), wheel=(0.45, 0.36), axle=0.37, extras=["box"]),
    dict(title="Tank", L=4.3, W=2.3, body=0.8, clearance=0.45, cabin=(2.0, 0.6, -0.3, 0.85), wheel=(0.55, 0.5), axle=0.33, extras=["bullbar", "armor"]),
    dict(title="Hyper", L=4.0, W=1.95, body=0.4, clearance=0.2, cabin=(1.3, 0.38, -0.1, 0.6), wheel=(0.38, 0.34), axle=0.36, extras=["spoiler", "splitter", "fins"]),
]

HUMAN_FRAME_RATE = 60.0  # the game's held frame rate: the human turns per rendered frame
PHYSICS_RATE = 50.0      # physics steps per second: a rival turns per step

# Handling every model shares, in degrees and seconds: rim spin per unit of speed on a straight and
# while turning, how fast the front wheels follow the steer and everything straightens after a
# turn, and a knocked-out car's throw (push per frame, random spin range about its own axes).
HANDLING = dict(wheelSpinRate=70, driftWheelSpinRate=50, wheelSteerRate=10, straightenRate=5,
                throwForce=70, throwTorqueMin=[50, 20, 20], throwTorqueMax=[100, 50, 50])


def tuning(i):
    """Driving values of model i, from its ratings."""
    s, d, w = SPEED[i], DRIFT[i], WEIGHT[i]
    speed = 0.75 * s + 4.5                                      # 12 .. 18 units per second
    radius = 4.2 + 1.6 * (w - 0.7) / 1.3 - 0.25 * (d - 3)        # heavy cars turn wider, drifty ones tighter
    radius = min(max(radius, 3.8), 6.2)
    turn = math.degrees(speed / radius)                          # degrees per second at top speed
    human = dict(speed=round(speed, 3),
                 # The human's car adds one degree per frame when it starts.
                 rotateSpeed=round(turn / HUMAN_FRAME_RATE - 1.0, 3),
                 driftAngle=round(20 + 6 * d, 2),
                 leanAngle=round(4 + 1.5 * d, 2),
                 # A slight sway of the drift, slow enough to read as the car settling.
                 driftWobble=1,
                 driftWobbleRate=10,
                 **HANDLING)
    rival_speed = speed * 0.95                                   # a touch slower than the human's own model
    rival_turn = math.degrees(rival_speed / (radius * 1.15))     # and a wider line
    rival = dict(speed=round(rival_speed, 3),
                 rotateSpeed=round(rival_turn / PHYSICS_RATE, 3),
                 driftAngle=human["driftAngle"],
                 leanAngle=human["leanAngle"],
                 # A rival's drift shakes hard and fast: it reads as a wild driver from afar.
                 driftWobble=50,
                 driftWobbleRate=50,
                 **HANDLING,
                 chaseAngleRange=[0, 18],
                 avoidObstacles=True,
                 detectDistance=round(2.4 + 0.05 * speed, 2),
                 obstaclesLayers=OBSTACLE_MASK)
    return human, rival, w


def box(name, size, pos, material, rot=None, kind="box", extra=None):
    mesh = {"kind": kind, "size": [round(v, 3) for v in size]}
    if extra:
        mesh.update(extra)
    node = {"name": name, "position": [round(v, 3) for v in pos],
            "components": [{"type": "MeshRenderer", "mesh": mesh, "sharedMaterials": ["@materials/" + m for m in material]}]}
    if rot:
        node["rotation"] = rot
    return node


def cyl(name, radius, height, pos, material, rot=None, segments=10, top=None):
    node = {"name": name, "position": [round(v, 3) for v in pos],
            "components": [{"type": "MeshRenderer",
                            "mesh": {"kind": "cylinder", "radius": round(radius, 3), "radiusTop": round(top if top is not None else radius, 3),
                                     "height": round(height, 3), "segments": segments},
                            "sharedMaterials": ["@materials/" + m for m in material]}]}
    if rot:
        node["rotation"] = rot
    return node


def wheel(name, x, y, z, radius, width):
    # The wheel node steers about y; its first child spins about x; the tyre is turned onto its side.
    return {"name": name, "position": [round(x, 3), round(y, 3), round(z, 3)],
            "children": [{"name": "Spin", "children": [
                cyl("Tyre", radius, width, [0, 0, 0], ["cars/Tyre"], rot=[0, 0, 90], segments=12),
                box("Hub", [width * 1.04, radius * 0.45, radius * 0.45], [0, 0, 0], ["cars/Hub"]),
                box("Spoke", [width * 1.05, radius * 1.2, radius * 0.16], [0, 0, 0], ["cars/Hub"]),
            ]}]}


def body_template(i):
    m = MODELS[i]
    h = HEIGHT[i]
    L, W = m["L"], m["W"]
    ground = -h
    r, ww = m["wheel"]
    body_bottom = ground + m["clearance"]
    body_h = m["body"]
    body_mid = body_bottom + body_h / 2
    body_top = body_bottom + body_h
    cl, ch, cz, taper = m["cabin"]
    chassis_children = []
    # Cabin: dark glass on a slightly narrower block.
    chassis_children.append(box("Cabin", [W * taper, ch, cl], [0, body_top + ch / 2, cz], ["cars/Glass"], kind="roundedBox",
                                extra={"radius": 0.08, "segments": 1}))
    chassis_children.append(box("Roof", [W * taper * 0.96, 0.06, cl * 0.92], [0, body_top + ch + 0.03, cz], ["cars/Roof"]))
    chassis_children.append(box("HeadlightL", [0.32, 0.12, 0.05], [-W * 0.33, body_mid + body_h * 0.15, L / 2 + 0.01], ["cars/Lamp"]))
    chassis_children.append(box("HeadlightR", [0.32, 0.12, 0.05], [W * 0.33, body_mid + body_h * 0.15, L / 2 + 0.01], ["cars/Lamp"]))
    chassis_children.append(box("TaillightL", [0.3, 0.1, 0.05], [-W * 0.34, body_mid + body_h * 0.2, -L / 2 - 0.01], ["cars/Tail"]))
    chassis_children.append(box("TaillightR", [0.3, 0.1, 0.05], [W * 0.34, body_mid + body_h * 0.2, -L / 2 - 0.01], ["cars/Tail"]))
    ex = m["extras"]
    if "bumpers" in ex:
        chassis_children.append(box("BumperFront", [W * 1.02, 0.16, 0.18], [0, body_bottom + 0.08, L / 2 + 0.05], ["cars/Trim"]))
        chassis_children.append(box("BumperRear", [W * 1.02, 0.16, 0.18], [0, body_bottom + 0.08, -L / 2 - 0.05], ["cars/Trim"]))
    if "spoiler" in ex:
        chassis_children.append(box("Spoiler", [W * 0.95, 0.06, 0.35], [0, body_top + 0.3, -L / 2 + 0.2], ["cars/Trim"]))
        chassis_children.append(box("SpoilerPostL", [0.06, 0.3, 0.12], [-W * 0.3, body_top + 0.15, -L / 2 + 0.2], ["cars/Trim"]))
        chassis_children.append(box("SpoilerPostR", [0.06, 0.3, 0.12], [W * 0.3, body_top + 0.15, -L / 2 + 0.2], ["cars/Trim"]))
    if "splitter" in ex:
        chassis_children.append(box("Splitter", [W * 1.02, 0.05, 0.3], [0, body_bottom + 0.03, L / 2 - 0.05], ["cars/Trim"]))
    if "bed" in ex:
        bed_len = L / 2 - (cz + cl / 2)
        chassis_children.append(box("BedFloor", [W * 0.9, 0.08, bed_len * 0.9], [0, body_top + 0.02, -L / 2 + bed_len * 0.5], ["cars/Trim"]))
        chassis_children.append(box("BedRail", [W * 0.96, 0.22, 0.08], [0, body_top + 0.11, -L / 2 + 0.05], ["cars/Chrome"]))
    if "spare" in ex:
        chassis_children.append(cyl("Spare", r * 0.9, 0.25, [0, body_mid + 0.1, -L / 2 - 0.15], ["cars/Tyre"], rot=[90, 0, 0], segments=10))
    if "rollbar" in ex:
        chassis_children.append(box("Rollbar", [W * 0.8, 0.08, 0.08], [0, body_top + ch + 0.1, cz - cl / 2], ["cars/Chrome"]))
    if "cage" in ex:
        for k, x in enumerate([-1, 1]):
            chassis_children.append(box("CageBar%d" % k, [0.07, 0.07, cl * 1.2], [x * W * 0.35, body_top + ch + 0.05, cz], ["cars/Chrome"]))
    if "roofrack" in ex:
        chassis_children.append(box("RoofRack", [W * 0.7, 0.12, cl * 0.6], [0, body_top + ch + 0.12, cz], ["cars/Chrome"]))
    if "scoop" in ex:
        chassis_children.append(box("Scoop", [0.5, 0.14, 0.6], [0, body_top + 0.07, L / 2 - 0.8], ["cars/Trim"]))
    if "lightbar" in ex:
        chassis_children.append(box("LightBar", [W * 0.7, 0.1, 0.1], [0, body_top + ch + 0.1, cz + cl / 2 - 0.1], ["cars/Lamp"]))
    if "windows" in ex:
        chassis_children.append(box("WindowBand", [W * 1.01, 0.35, L * 0.85], [0, body_top - 0.3, 0], ["cars/Glass"]))
    if "wings" in ex:
        chassis_children.append(box("FrontWing", [W * 1.0, 0.05, 0.4], [0, body_bottom + 0.05, L / 2 - 0.15], ["cars/Trim"]))
        chassis_children.append(box("RearWing", [W * 0.8, 0.07, 0.35], [0, body_top + 0.45, -L / 2 + 0.15], ["cars/Trim"]))
        chassis_children.append(box("RearWingPost", [0.08, 0.45, 0.15], [0, body_top + 0.22, -L / 2 + 0.2], ["cars/Trim"]))
    if "nose" in ex:
        chassis_children.append(box("Nose", [0.5, 0.25, 1.2], [0, body_mid, L / 2 - 0.6], ["cars/Trim"], kind="wedge"))
    if "box" in ex:
        box_len = L / 2 - (cz + cl / 2)
        chassis_children.append(box("Cargo", [W * 0.98, 1.0, box_len * 0.95], [0, body_top + 0.5, -L / 2 + box_len * 0.5], ["cars/Trim"]))
    if "bullbar" in ex:
        chassis_children.append(box("BullBar", [W * 0.9, 0.4, 0.1], [0, body_mid, L / 2 + 0.12], ["cars/Chrome"]))
    if "armor" in ex:
        chassis_children.append(box("ArmorL", [0.1, body_h * 0.7, L * 0.7], [-W / 2 - 0.05, body_mid, 0], ["cars/Trim"]))
        chassis_children.append(box("ArmorR", [0.1, body_h * 0.7, L * 0.7], [W / 2 + 0.05, body_mid, 0], ["cars/Trim"]))
    if "fins" in ex:
        chassis_children.append(box("FinL", [0.06, 0.25, 0.8], [-W * 0.3, body_top + 0.12, -L / 2 + 0.5], ["cars/Trim"]))
        chassis_children.append(box("FinR", [0.06, 0.25, 0.8], [W * 0.3, body_top + 0.12, -L / 2 + 0.5], ["cars/Trim"]))

    wz = L * m["axle"]
    wx = W / 2 - ww * 0.35
    wy = ground + r
    wheels = [wheel("WheelFL", -wx, wy, wz, r, ww), wheel("WheelFR", wx, wy, wz, r, ww),
              wheel("WheelRL", -wx, wy, -wz, r, ww), wheel("WheelRR", wx, wy, -wz, r, ww)]

    top = body_top + ch + 0.1
    collider_h = top - ground - 0.02
    chassis = {"name": "Chassis", "position": [0, 0, 0],
               "components": [{"type": "MeshRenderer",
                               "mesh": {"kind": "roundedBox", "size": [W, body_h, L], "radius": min(0.12, body_h * 0.3), "segments": 1},
                               "sharedMaterials": ["@materials/cars/Car%02dBody" % i]}],
               "children": chassis_children}
    # The chassis sits at the body's height, its details relative to the car's centre.
    chassis["position"] = [0, round(body_mid, 3), 0]
    for c in chassis_children:
        c["position"][1] = round(c["position"][1] - body_mid, 3)

    return {
        "base": "@templates/cars/CarBase",
        "name": "Car%02d%s" % (i, m["title"]),
        "components": [
            # No friction: propulsion sets the car's velocity every step, and rubbing on the
            # track would add a yaw of its own to the steering.
            {"type": "BoxCollider", "size": [round(W, 3), round(collider_h, 3), round(L, 3)],
             "center": [0, round(ground + 0.02 + collider_h / 2, 3), 0], "friction": 0},
        ],
        "children": [
            {"name": "Base", "children": [chassis] + wheels},
            {"name": "NameLabel", "position": [0, round(top + 0.6, 3), 0]},
            {"name": "HazardSensor", "layer": LAYER_CAR_SENSOR, "components": [
                {"type": "BoxCollider", "isTrigger": True, "size": [round(W * 0.5, 3), 0.4, round(L * 0.5, 3)],
                 "center": [0, round(ground + 0.3, 3), 0]}]},
            {"name": "SkidLeft", "position": [round(-wx, 3), round(ground + 0.03, 3), round(-wz, 3)]},
            {"name": "SkidRight", "position": [round(wx, 3), round(ground + 0.03, 3), round(-wz, 3)]},
            {"name": "Shield", "position": [0, round(ground + collider_h / 2, 3), 0], "active": False,
             "components": [{"type": "MeshRenderer", "mesh": {"kind": "sphere", "radius": round(max(L, W) * 0.62, 3), "segments": 14, "rings": 8},
                             "sharedMaterials": ["@materials/cars/ShieldBubble"]}]},
        ],
    }


def car_top(i):
    """Height of the roof above the car's origin."""
    m = MODELS[i]
    return -HEIGHT[i] + m["clearance"] + m["body"] + m["cabin"][1]


def human_template(i):
    human, _, mass = tuning(i)
    return {
        "base": "@templates/cars/bodies/Car%02d" % i,
        "tag": "Player",
        "components": [
            {"type": "RigidBody", "mass": mass},
            dict({"type": "PlayerCarController",
                  "carChasisMat": "@materials/cars/Car%02dBody" % i,
                  "carChassisMesh": "#Base/Chassis",
                  "carExplodeAS": "#Audio/Explode",
                  "carEngineAS": "#Audio/Engine",
                  "crownObj": "#Crown",
                  "shieldObj": "#Shield"}, **EFFECTS),
            dict({"type": "PlayerCarMovement"}, **human, **MOVEMENT_REFS,
                 engineAS="#Audio/Engine", collisionAS="#Audio/Contact", skidAS="#Audio/Skid"),
        ],
        "children": [
            {"name": "HazardSensor", "components": [{"type": "BlackBox", "playerCarMovement": "#"}]},
            {"name": "Crown", "active": False, "position": [0, round(car_top(i) + 0.45, 3), 0], "children": [
                cyl("Band", 0.45, 0.3, [0, 0, 0], ["cars/Gold"], segments=8, top=0.55),
                box("PointA", [0.14, 0.3, 0.14], [0, 0.25, 0.5], ["cars/Gold"], rot=[0, 45, 0]),
                box("PointB", [0.14, 0.3, 0.14], [0.5, 0.25, 0], ["cars/Gold"], rot=[0, 45, 0]),
                box("PointC", [0.14, 0.3, 0.14], [0, 0.25, -0.5], ["cars/Gold"], rot=[0, 45, 0]),
                box("PointD", [0.14, 0.3, 0.14], [-0.5, 0.25, 0], ["cars/Gold"], rot=[0, 45, 0]),
            ]},
            {"name": "Audio", "children": [
                {"name": "Engine", "components": [{"type": "AudioSource", "clip": "@audio/Engine", "loop": True, "playOnAwake": True, "pitch": 0, "volume": 0.5}]},
                {"name": "Skid", "components": [{"type": "AudioSource", "clip": "@audio/Skid", "loop": True, "volume": 0}]},
                {"name": "Contact", "components": [{"type": "AudioSource", "clip": "@audio/Contact"}]},
                {"name": "Explode", "components": [{"type": "AudioSource", "clip": "@audio/Explosion"}]},
            ]},
        ],
    }


def ai_template(i):
    _, rival, mass = tuning(i)
    return {
        "base": "@templates/cars/bodies/Car%02d" % i,
        "tag": "Enemy",
        "components": [
            {"type": "RigidBody", "mass": mass},
            dict({"type": "AICarController", "carChasisMat": "@materials/cars/Car%02dBody" % i, "playerNameText": "#NameLabel"}, **EFFECTS),
            dict({"type": "AICarMovement"}, **rival, **MOVEMENT_REFS, shieldObj="#Shield"),
        ],
        "children": [
            {"name": "HazardSensor", "components": [{"type": "BlackBox", "aiCarMovement": "#"}]},
            {"name": "NameLabel", "components": [{"type": "Text", "fontSize": 28, "bold": True, "alignment": "MiddleCenter"}]},
        ],
    }


# Made by scripts/make_effect_templates.py.
EFFECTS = {"hitEffect": "@templates/effects/HitEffect", "deathEffect": "@templates/effects/DeathEffect"}

MOVEMENT_REFS = {
    "chassis": "#Base/Chassis",
    "carBase": "#Base",
    "wheels": ["#Base/WheelFL", "#Base/WheelFR", "#Base/WheelRL", "#Base/WheelRR"],
    "animator": "#Base",
    "frontWheels": 2,
    "skidTrailTemplate": "@templates/effects/SkidTrail",
    "backwardLeftSkidGenerator": "#SkidLeft",
    "backwardRightSkidGenerator": "#SkidRight",
}

CAR_BASE = {
    "name": "Car",
    "layer": LAYER_CAR,
    "components": [
        {"type": "RigidBody", "mass": 1, "freezeRotationX": True, "freezeRotationZ": True, "angularDrag": 0.5},
    ],
    "children": [
        # The base carries the drift yaw and the animation states of the whole body.
        {"name": "Base", "components": [{"type": "Animator", "defaultState": "Spawn", "states": [
            {"name": "Spawn", "clip": "scale", "duration": 0.35, "from": [0.2, 0.2, 0.2], "to": [1, 1, 1], "ease": "easeOut", "next": "Move"},
            {"name": "Move", "clip": "bob", "duration": 0.32, "amplitude": 0.025, "loop": True},
            {"name": "Skid", "clip": "bob", "duration": 0.18, "amplitude": 0.05, "loop": True},
        ]}]},
    ],
}

SKID_TRAIL = {
    "name": "SkidTrail",
    "components": [{"type": "TrailRenderer", "time": 2.5, "minVertexDistance": 0.2, "width": 0.28,
                    "startColor": [0.08, 0.08, 0.09, 0.75], "endColor": [0.08, 0.08, 0.09, 0], "maxPoints": 160}],
}

BODY_COLOURS = [
    [1, 0, 0], [0.77, 0.59, 0], [0.72, 0, 0.02], [0.99, 0.12, 0.47], [0.69, 0.05, 0.13], [1, 1, 1], [1, 0, 0], [0, 0, 0],
    [0.09, 0.09, 0.09], [0.72, 0.65, 0], [0.05, 0.7, 0.75], [0.8, 0, 0], [0, 0.38, 0.89], [0, 0.17, 0.84], [0, 0.4, 1],
    [0.15, 0.2, 0.84],
]

MATERIALS = {
    "cars/Glass": {"color": [0.16, 0.21, 0.3, 1]},
    "cars/Tyre": {"color": [0.07, 0.07, 0.08, 1]},
    "cars/Hub": {"color": [0.72, 0.74, 0.78, 1]},
    "cars/Trim": {"color": [0.16, 0.16, 0.18, 1]},
    "cars/Roof": {"color": [0.93, 0.93, 0.95, 1]},
    "cars/Chrome": {"color": [0.82, 0.84, 0.88, 1]},
    "cars/Lamp": {"color": [1, 0.95, 0.7, 1]},
    "cars/Tail": {"color": [0.85, 0.08, 0.08, 1]},
    "cars/Gold": {"color": [1, 0.8, 0.15, 1]},
    "cars/ShieldBubble": {"color": [0.35, 0.85, 1, 0.35]},
}


def write(path, doc):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    write("templates/cars/CarBase.json", CAR_BASE)
    write("templates/effects/SkidTrail.json", SKID_TRAIL)
    for i in range(16):
        write("templates/cars/bodies/Car%02d.json" % i, body_template(i))
        write("templates/cars/human/Car%02d.json" % i, human_template(i))
        write("templates/cars/ai/Car%02d.json" % i, ai_template(i))
        write("materials/cars/Car%02dBody.json" % i, {"color": BODY_COLOURS[i] + [1]})
    for path, doc in MATERIALS.items():
        write("materials/" + path + ".json", doc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
