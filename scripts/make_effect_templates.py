#!/usr/bin/env python3
"""Writes the match's effect templates (assets/templates/effects/) and their materials: the sparks
of a hit, the explosion of a knocked-out car and the shield pick-up. (The winner's confetti,
ConfettiRainbow, is the presentation's own.)
Run from the repository root; the output is deterministic.
"""
import sys

from make_car_templates import write

LAYER_PICKUP = 13  # met only by car bodies (game/match/GameLayers)

# Sparks where the car is fired: a short bright hemisphere burst that falls back.
HIT_EFFECT = {
    "name": "HitEffect",
    "components": [{"type": "ParticleEffect", "count": 36, "lifetime": 0.55, "lifetimeSpread": 0.4, "speed": 9,
                    "gravity": 14, "drag": 1.5, "startSize": 0.16, "endSize": 0.03, "shape": "hemisphere",
                    "colors": ["#fff6c0", "#ffd23a", "#ff8a1c"], "colorMode": "random"}],
}

# The explosion: a flash of fire, a ring of debris and a column of smoke that rises and fades.
DEATH_EFFECT = {
    "name": "DeathEffect",
    "children": [
        {"name": "Fire", "position": [0, 0.6, 0],
         "components": [{"type": "ParticleEffect", "count": 40, "lifetime": 0.7, "lifetimeSpread": 0.35, "speed": 6,
                         "drag": 3, "startSize": 1.1, "endSize": 0.2, "shape": "sphere",
                         "colors": ["#fff3b0", "#ffb020", "#ff5a14", "#c81e0a"], "colorMode": "overLifetime"}]},
        {"name": "Debris", "position": [0, 0.4, 0],
         "components": [{"type": "ParticleEffect", "count": 18, "lifetime": 1.1, "speed": 8, "gravity": 16,
                         "startSize": 0.22, "endSize": 0.18, "shape": "ring", "radius": 0.4, "spinSpeed": 540,
                         "colors": ["#2a2a2e", "#4a4a50", "#ff8a1c"], "fadeOut": False}]},
        {"name": "Smoke", "position": [0, 0.8, 0],
         "components": [{"type": "ParticleEffect", "count": 26, "duration": 0.8, "lifetime": 2.2, "lifetimeSpread": 0.3,
                         "speed": 1.2, "gravity": -2.5, "drag": 0.8, "startSize": 0.8, "endSize": 2.2,
                         "shape": "cone", "angle": 20, "colors": ["#5a5a60", "#2e2e33"], "colorMode": "overLifetime"}]},
    ],
}

# A shield pick-up: a trigger the cars drive into, tagged "Shield", with a glowing bubble that bobs.
SHIELD_PICKUP = {
    "name": "ShieldPowerUp",
    "tag": "Shield",
    "layer": LAYER_PICKUP,
    "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 1.3}],
    "children": [
        {"name": "Visual", "components": [{"type": "Animator", "defaultState": "Idle", "states": [
            {"name": "Idle", "clip": "bob", "duration": 1.2, "amplitude": 0.18, "loop": True}]}],
         "children": [
             {"name": "Bubble", "components": [{"type": "MeshRenderer",
                                                "mesh": {"kind": "sphere", "radius": 0.8, "segments": 14, "rings": 8},
                                                "sharedMaterials": ["@materials/effects/ShieldPickup"]}]},
             {"name": "Core", "components": [{"type": "MeshRenderer",
                                              "mesh": {"kind": "cylinder", "radius": 0.38, "radiusTop": 0.1, "height": 0.55, "segments": 6},
                                              "sharedMaterials": ["@materials/effects/ShieldCore"]}]},
             {"name": "Halo", "position": [0, -0.75, 0],
              "components": [{"type": "MeshRenderer",
                              "mesh": {"kind": "ring", "radius": 1.1, "innerRadius": 0.85, "height": 0, "segments": 20},
                              "sharedMaterials": ["@materials/effects/ShieldHalo"]},
                             {"type": "MaterialOffsetScrolling", "scrollSpeed": 0.6}]},
         ]},
    ],
}

MATERIALS = {
    "effects/ShieldPickup": {"color": [0.3, 0.85, 1, 0.45]},
    "effects/ShieldCore": {"color": [1, 0.9, 0.3, 1]},
    "effects/ShieldHalo": {"color": [0.55, 0.95, 1, 0.9],
                           "texture": {"pattern": "stripes", "colors": [[0.55, 0.95, 1, 0.9], [0.1, 0.45, 0.8, 0.9]], "tiling": [10, 1]}},
}


def main():
    write("templates/effects/HitEffect.json", HIT_EFFECT)
    write("templates/effects/DeathEffect.json", DEATH_EFFECT)
    write("templates/effects/ShieldPowerUp.json", SHIELD_PICKUP)
    for path, doc in MATERIALS.items():
        write("materials/" + path + ".json", doc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
