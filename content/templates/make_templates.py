#!/usr/bin/env python3
"""Writes the ragdoll, vehicle, level and effect templates of this folder.

The vehicles carry their ragdolls inline (not as template instances) because the fixed joints
that fasten a ragdoll to its truck sit on the ragdoll's bones and name the truck's body by a
local id, which only works inside one file. Edit the tables here and run
`python3 content/templates/make_templates.py`; the JSON files are committed output.
"""
import json
import os

import make_art  # the look: shaped meshes, faces, materials and scenery (render objects only)

HERE = os.path.dirname(os.path.abspath(__file__))
GROUND_LAYER = 8

SKIN = [0.96, 0.80, 0.69]

# ---------------------------------------------------------------------------------------------
# Ragdoll: 11 bones of a 112 kg crash dummy standing on its feet at the root's origin (metres).
# Heavier than a person on purpose: the jump's push is a fixed impulse, so a lighter rider rises
# high and the fall alone decides the payout; at this mass every hit taken at the truck's speed
# counts for more than the landing.
# (id, position, capsule radius, capsule height, axis, mass of the 70 kg build, colour key)
BONE_MASS_SCALE = 1.6
BONE_BOUNCINESS = 0.5
BONES = [
    ("pelvis",    [0.0, 1.00, 0.0], 0.14, 0.42, 0, 11.0, "pants"),
    ("chest",     [0.0, 1.36, 0.0], 0.17, 0.50, 1, 17.4, "shirt"),
    ("head",      [0.0, 1.74, 0.0], 0.12, 0.26, 1, 5.0, "skin"),
    ("upperArmL", [-0.29, 1.42, 0.0], 0.06, 0.32, 1, 2.5, "shirt"),
    ("lowerArmL", [-0.29, 1.12, 0.0], 0.05, 0.30, 1, 1.8, "skin"),
    ("upperArmR", [0.29, 1.42, 0.0], 0.06, 0.32, 1, 2.5, "shirt"),
    ("lowerArmR", [0.29, 1.12, 0.0], 0.05, 0.30, 1, 1.8, "skin"),
    ("upperLegL", [-0.11, 0.70, 0.0], 0.08, 0.46, 1, 9.0, "pants"),
    ("lowerLegL", [-0.11, 0.27, 0.0], 0.065, 0.46, 1, 5.0, "pants"),
    ("upperLegR", [0.11, 0.70, 0.0], 0.08, 0.46, 1, 9.0, "pants"),
    ("lowerLegR", [0.11, 0.27, 0.0], 0.065, 0.46, 1, 5.0, "pants"),
]
BONES = [b[:5] + (round(b[5] * BONE_MASS_SCALE, 3),) + b[6:] for b in BONES]
assert abs(sum(b[5] for b in BONES) - 112.0) < 1e-6

# Joints on the child bone, tied to the parent bone. Anchors are local to the child (the joint
# point), limits in degrees within the ranges of a human body.
JOINTS = {
    "chest":     ("CharacterJoint", "pelvis", [0, -0.19, 0], dict(axis=[0, 1, 0], swingAxis=[1, 0, 0], lowTwistLimit=-20, highTwistLimit=20, swing1Limit=30, swing2Limit=20)),
    "head":      ("CharacterJoint", "chest", [0, -0.14, 0], dict(axis=[0, 1, 0], swingAxis=[1, 0, 0], lowTwistLimit=-45, highTwistLimit=45, swing1Limit=35, swing2Limit=25)),
    "upperArmL": ("CharacterJoint", "chest", [0, 0.15, 0], dict(axis=[0, -1, 0], swingAxis=[0, 0, 1], lowTwistLimit=-60, highTwistLimit=60, swing1Limit=80, swing2Limit=70)),
    "upperArmR": ("CharacterJoint", "chest", [0, 0.15, 0], dict(axis=[0, -1, 0], swingAxis=[0, 0, 1], lowTwistLimit=-60, highTwistLimit=60, swing1Limit=80, swing2Limit=70)),
    "lowerArmL": ("HingeJoint", "upperArmL", [0, 0.15, 0], dict(axis=[1, 0, 0], useLimits=True, minLimit=-140, maxLimit=0)),
    "lowerArmR": ("HingeJoint", "upperArmR", [0, 0.15, 0], dict(axis=[1, 0, 0], useLimits=True, minLimit=-140, maxLimit=0)),
    "upperLegL": ("CharacterJoint", "pelvis", [0, 0.22, 0], dict(axis=[0, -1, 0], swingAxis=[1, 0, 0], lowTwistLimit=-25, highTwistLimit=25, swing1Limit=70, swing2Limit=35)),
    "upperLegR": ("CharacterJoint", "pelvis", [0, 0.22, 0], dict(axis=[0, -1, 0], swingAxis=[1, 0, 0], lowTwistLimit=-25, highTwistLimit=25, swing1Limit=70, swing2Limit=35)),
    "lowerLegL": ("HingeJoint", "upperLegL", [0, 0.22, 0], dict(axis=[1, 0, 0], useLimits=True, minLimit=0, maxLimit=140)),
    "lowerLegR": ("HingeJoint", "upperLegR", [0, 0.22, 0], dict(axis=[1, 0, 0], useLimits=True, minLimit=0, maxLimit=140)),
}

# Low sleep thresholds: a ragdoll that sleeps while creeping would read as still to the death
# watch (deadVelocity 0.5) and never be seen moving again; these only let a body at rest sleep.
SLEEP = dict(sleepLinearThreshold=0.02, sleepAngularThreshold=0.05)

RAGDOLL_LOOKS = {
    "red":    dict(shirt=[0.85, 0.20, 0.18], pants=[0.20, 0.25, 0.45], skin=SKIN),
    "blue":   dict(shirt=[0.20, 0.45, 0.85], pants=[0.30, 0.30, 0.32], skin=SKIN),
    "yellow": dict(shirt=[0.98, 0.80, 0.20], pants=[0.35, 0.22, 0.15], skin=[0.80, 0.60, 0.45]),
}


def ragdoll_object(prefix, look, truck_id=None, position=(0, 0, 0), name="Ragdoll"):
    """One ragdoll: root with MyRagdoll (tag Player), bones as its direct children."""
    colours = RAGDOLL_LOOKS[look]
    bones = []
    for bone_id, pos, radius, height, axis, mass, colour in BONES:
        components = [
            dict(type="RigidBody", mass=mass, isKinematic=True, drag=0.05, angularDrag=0.05, **SLEEP),
            # Bouncy: a rider thrown at speed bounces and tumbles, each bounce a hit that grows
            # with the speed; a dead drop from the jump bounces little.
            dict(type="CapsuleCollider", radius=radius, height=height, direction=axis, bounciness=BONE_BOUNCINESS),
            dict(type="RagdollRigidBody", bloodEffect="templates/effects/blood.json"),
        ]
        if bone_id in JOINTS:
            kind, parent, anchor, extra = JOINTS[bone_id]
            components.append(dict(type=kind, connectedBody=prefix + parent, anchor=anchor, **extra))
        if truck_id and bone_id in ("pelvis", "chest"):
            # Fastened to the truck; a hard enough stop tears the figure loose (the limits grow with
            # the bones' mass, so it comes loose as easily as a 70 kg figure would).
            components.append(dict(type="FixedJoint", connectedBody=truck_id, breakForce=9000 * BONE_MASS_SCALE,
                                   breakTorque=6000 * BONE_MASS_SCALE))
        if bone_id == "pelvis":
            components.append(dict(type="RagdollHip"))
        # The render primitive is unit sized: scale a child to the capsule's extent.
        visual_scale = [radius * 2, height, radius * 2] if axis == 1 else [height, radius * 2, radius * 2]
        visual = dict(name=bone_id + "Mesh", scale=visual_scale,
                      rotation=[0, 0, 90] if axis == 0 else [0, 0, 0],
                      components=[dict(type="MeshRenderer", mesh="capsule", color=colours[colour])])
        if axis == 0:
            visual["scale"] = [radius * 2, height, radius * 2]
        bones.append(dict(id=prefix + bone_id, name=bone_id, tag="Player", position=pos,
                          components=components, children=[visual]))
        make_art.dress_bone(bone_id, bones[-1], look, colours["skin"])
    root = dict(id=prefix + "root", name=name, tag="Player", position=list(position),
                components=[dict(type="MyRagdoll", mainRigidBody=prefix + "pelvis", deadVelocity=0.5,
                                 drag=0.05, angularDrag=0.05)],
                children=bones)
    return root


# ---------------------------------------------------------------------------------------------
# Vehicles. Each has a role a player can name; the numbers give it: mass (how hard it hits and
# how little stops it), top speed and push (max_speed, max_acceleration), its size and wheels
# (how high the rider stands and how easily it tips), and where the rider stands.
#   kind     the look make_art gives it
#   size     chassis [width, height, length]; wheel_r the rear wheels, wheel_f the front ones
#   track    how far the wheels sit out past the chassis's sides
#   cabin    (length share, height, centre z share of the length) or None for an open vehicle
#   rider    where the riders stand: "bed" behind the cabin, "roof", "deck" (a raised platform
#            of deck_h above the chassis at deck_z), "front" ahead of the cabin, "seat" mid-chassis
# The table's top speeds and pushes set the vehicles against each other; SPEED_SCALE sets them
# all against the levels. Tuned with `kovra balance --runs 200`: since the physics stopped paying
# for jittering contacts, a rider's damage comes from the landing of the fixed jump and from what
# it hits at the truck's speed, so only fast strong launches pay clearly more than weak ones. The
# heavy and slow vehicles therefore keep their order but not their old gap to the fast ones: a
# top speed of 10-14 gave a weak and a strong launch the same landing and the same payout. With
# the end walls tall enough to catch a rider thrown at speed, 2.2 parts weak and strong launches
# on every level (1.8 left the heavy vehicles on the raised launch spots short of it).
SPEED_SCALE = 2.2


def vehicle(no, name, price, kind, mass, max_speed, max_accel, size, wheel_r, body, cabin_col, looks, wheel_f=None,
            track=-0.05, cabin=(0.32, 0.9, None), rider="bed", deck_h=0.0, deck_z=0.0, com=(0.1, 0.2)):
    max_speed, max_accel = round(max_speed * SPEED_SCALE, 2), round(max_accel * SPEED_SCALE, 2)
    return dict(no=no, name=name, price=price, kind=kind, mass=mass, max_speed=max_speed, max_accel=max_accel,
                size=size, wheel_r=wheel_r, wheel_f=wheel_f or wheel_r, track=track, cabin=cabin, rider=rider,
                deck_h=deck_h, deck_z=deck_z, com=com, body=body, cabin_col=cabin_col, looks=looks)


VEHICLES = [
    # The all-rounder: middling in everything, the rider stands in the open bed.
    vehicle(1, "Pickup", 0, "pickup", 1200, 21, 19, [2.0, 0.6, 4.2], 0.40, [0.90, 0.35, 0.20], [0.95, 0.92, 0.85],
            ["red", "blue"]),
    # Heavy and slow to start, hits like a wall; the rider rides at the tail of the tipper bed (a
    # rider who jumps off a slow truck lands on the tailgate and drops off behind it, instead of
    # riding along in the bed).
    vehicle(2, "Dump Truck", 4000, "dump", 2400, 21, 18, [2.4, 0.8, 5.4], 0.50, [0.98, 0.75, 0.10],
            [0.25, 0.28, 0.32], ["blue", "yellow"], cabin=(0.26, 1.1, None), deck_z=-0.36),
    # High and tippy: huge wheels lift the rider over everything, and it rolls over on a bump. The
    # rider stands at the back of the bed, so one who jumps off a slow truck drops off behind it.
    vehicle(3, "Monster Truck", 6400, "monster", 1800, 22, 20, [2.2, 0.7, 4.4], 0.9, [0.30, 0.70, 0.35],
            [0.15, 0.15, 0.18], ["yellow", "red", "blue"], cabin=(0.34, 0.8, None), track=0.1, com=(0.35, 0.2), deck_z=-0.3),
    # Fast and light: quick off the line, twitchy, little mass behind a crash; no cab at all.
    vehicle(4, "Go-Kart", 8800, "kart", 350, 25, 27, [1.4, 0.25, 2.5], 0.26, [0.20, 0.55, 0.95], [0.10, 0.10, 0.12],
            ["red", "yellow"], cabin=None, rider="seat", track=0.1, com=(0.02, 0.0)),
    # Long and heavy, it builds up speed and nothing stops it: the riders stand on its low roof (a
    # taller bus pays the fall from its roof alike at every power), at the back of it: a rider who
    # jumps at a walking pace lands on the roof's rear end and drops off behind the bus instead of
    # riding along and falling off later.
    vehicle(5, "City Bus", 10400, "bus", 6000, 23, 20, [2.6, 0.7, 10.0], 0.55, [0.95, 0.80, 0.15],
            [0.95, 0.80, 0.15], ["blue", "red", "yellow", "blue"], cabin=(0.97, 1.3, 0.0), rider="roof", deck_z=-0.44),
    # A rocket on skids: the fastest launch of all, low and straight.
    vehicle(6, "Rocket Sled", 12000, "sled", 900, 23, 26, [1.6, 0.3, 4.6], 0.24, [0.80, 0.80, 0.85],
            [0.90, 0.25, 0.15], ["yellow", "blue"], cabin=None, rider="seat", deck_z=0.22, com=(0.05, 0.4)),
    # Fast and low: the highest top speed on four wheels, glued to the road, the rider on its tail.
    vehicle(7, "Sports Car", 13600, "sports", 1100, 24, 22, [2.0, 0.45, 4.4], 0.36, [0.85, 0.10, 0.15],
            [0.85, 0.10, 0.15], ["blue", "yellow"], cabin=(0.34, 0.55, 0.02), com=(0.0, 0.1)),
    # The tallest perch: the rider stands on the ladder's platform 2 m above the road, so every
    # stop throws them from the highest point; long and heavy like the bus, a little slower. The
    # platform sits at the back, so a rider who jumps off a slow engine drops off behind it.
    vehicle(8, "Fire Engine", 15200, "fire", 4200, 21, 17, [2.5, 0.8, 8.0], 0.55, [0.85, 0.08, 0.06],
            [0.85, 0.08, 0.06], ["red", "blue", "yellow"], cabin=(0.24, 1.1, None), rider="deck", deck_h=1.15,
            deck_z=-0.38),
    # Slow but strong: the hardest push off the line and the lowest top speed, huge rear wheels,
    # the rider stands on the footplate behind the cab (on the bonnet, a rider who jumped came
    # down ahead of the tractor and was run over, so a weak launch paid as much as a strong one).
    vehicle(9, "Farm Tractor", 16800, "tractor", 2600, 20, 28, [1.7, 0.7, 4.4], 0.80, [0.25, 0.60, 0.22],
            [0.90, 0.88, 0.80], ["yellow", "red"], wheel_f=0.45, track=0.2, cabin=(0.3, 1.2, -0.125), rider="bed",
            com=(0.3, -0.2)),
]


def thumbnail(kind, no):
    """The shop's picture of a template, rendered from it by `kovra --render-thumbnails`."""
    return "pictures/thumbnails/%s%d.png" % (kind, no)


def vehicle_file(v):
    w, h, l = v["size"]
    wheel_r, wheel_f = v["wheel_r"], v["wheel_f"]
    chassis_bottom = max(wheel_r, wheel_f) * 0.9 if v["kind"] != "tractor" else wheel_f * 0.9
    chassis_centre_y = chassis_bottom + h / 2
    bed_top = chassis_bottom + h
    wheel_x = w / 2 + v["track"]
    children = []
    wheel_ids = []
    for i, (sx, sz) in enumerate([(-1, 1), (1, 1), (-1, -1), (1, -1)]):
        wid = "wheel" + ["FL", "FR", "RL", "RR"][i]
        r = wheel_f if sz > 0 else wheel_r
        wheel_z = sz * (l / 2 - r - 0.2)
        wheel_ids.append(wid)
        children.append(dict(
            id=wid, name=wid, tag="Truck", position=[sx * wheel_x, r, wheel_z],
            components=[dict(type="SphereCollider", radius=r, friction=0.0, bounciness=0.0)],
            children=[dict(name=wid + "Mesh", rotation=[0, 0, 90], scale=[r * 2, 0.35, r * 2],
                           components=[dict(type="MeshRenderer", mesh="cylinder", color=[0.12, 0.12, 0.12])])]))
    cabin_len, cabin_h, cabin_z = 0.0, 0.0, l / 2 - 0.3
    if v["cabin"]:
        share, cabin_h, z_share = v["cabin"]
        cabin_len = l * share
        cabin_z = l * z_share if z_share is not None else l / 2 - cabin_len / 2 - 0.1
        cw = w * 0.95
        children.append(dict(
            id="cabin", name="Cabin", tag="Truck", position=[0, bed_top + cabin_h / 2, cabin_z],
            components=[dict(type="BoxCollider", size=[cw, cabin_h, cabin_len])],
            children=[dict(name="CabinMesh", scale=[cw, cabin_h, cabin_len],
                           components=[dict(type="MeshRenderer", mesh="box", color=v["cabin_col"])])]))
    children.append(dict(name="ChassisMesh", tag="Truck", position=[0, chassis_centre_y, 0], scale=[w, h, l],
                         components=[dict(type="MeshRenderer", mesh="box", color=v["body"])]))
    # Low and slightly forward by default: the push neither tips the truck back nor lifts its nose.
    com_y, com_z = v["com"]
    children.append(dict(id="com", name="CenterOfMass", tag="Truck", position=[0, chassis_bottom + com_y, com_z]))
    rider = v["rider"]
    if rider == "bed":  # deck_z, when given, places the rider further back in the bed
        stand = [bed_top, l * v["deck_z"] if v["deck_z"] else cabin_z - cabin_len / 2 - 0.6]
    elif rider == "roof":
        stand = [bed_top + cabin_h, l * (v["deck_z"] or -0.2)]
    elif rider == "front":
        stand = [bed_top, cabin_z + cabin_len / 2 + 0.45]
    elif rider == "deck":
        deck_z = l * v["deck_z"]
        stand = [bed_top + v["deck_h"], deck_z]
        # The platform the rider stands on, part of the truck's body.
        children.append(dict(id="deck", name="Deck", tag="Truck", position=[0, bed_top + v["deck_h"] - 0.1, deck_z],
                             components=[dict(type="BoxCollider", size=[1.6, 0.2, 1.6])],
                             children=[dict(name="DeckMesh", scale=[1.6, 0.2, 1.6],
                                            components=[dict(type="MeshRenderer", mesh="box", color=[0.7, 0.7, 0.72])])]))
    else:  # "seat": on the chassis of an open vehicle, deck_z shares of the length ahead of the middle
        stand = [bed_top, l * v["deck_z"] if v["deck_z"] else -l * 0.08]
    assert -l / 2 + 0.3 < stand[1] < l / 2 - 0.3, v["name"]
    slots = []
    for i, look in enumerate(v["looks"]):
        prefix = "r%d_" % (i + 1)
        root = ragdoll_object(prefix, look, truck_id="truck", position=[0, stand[0] + 0.03, stand[1]],
                              name="Ragdoll%d" % (i + 1))
        slots.append(prefix + "root")
        children.append(root)
    truck = dict(
        id="truck", name=v["name"].replace(" ", "").replace("-", ""), tag="Truck",
        components=[
            dict(type="TruckAndRagdoll", vehcileNo=v["no"], vechileName=v["name"], coins=v["price"],
                 thumbnail=thumbnail("vehicle", v["no"])),
            dict(type="RigidBody", mass=v["mass"], isKinematic=True, drag=0.05, angularDrag=0.5),
            dict(type="BoxCollider", center=[0, chassis_centre_y, 0], size=[w, h, l],
                 friction=0.3, bounciness=0.0),
            dict(type="AudioSource", volume=0.6),
            dict(type="MyTruck", centerOfMass="com", max_speed=v["max_speed"], max_acceleration=v["max_accel"],
                 groundLayer=[GROUND_LAYER], wheelRadius=round(max(wheel_r, wheel_f) + 0.08, 3), wheels=wheel_ids,
                 engineLoopSound="sounds/engine_loop.wav", availableRagdolls=slots),
        ],
        children=children)
    make_art.dress_vehicle(truck, v, dict(bed_top=bed_top, chassis_y=chassis_centre_y, cabin_len=cabin_len,
                                          cabin_h=cabin_h, cabin_z=cabin_z, wheel_x=wheel_x, stand=stand))
    return {"objects": [truck]}


# ---------------------------------------------------------------------------------------------
# Levels
def box(id_, name, pos, size, colour, rotation=(0, 0, 0), layer=0, extra=(), body=None, mesh="box", tag=None):
    comps = []
    if body:
        comps.append(dict(type="RigidBody", mass=body, isKinematic=True, angularDrag=0.1))
    comps.append(dict(type="BoxCollider", size=[1, 1, 1]))
    comps.append(dict(type="MeshRenderer", mesh=mesh, color=colour))
    comps.extend(extra)
    o = dict(name=name, layer=layer, position=list(pos), rotation=list(rotation), scale=list(size), components=comps)
    if id_:
        o["id"] = id_
    if tag:
        o["tag"] = tag
    return o


def crate_stack(prefix, x, z, rows, colour):
    out = []
    for r in range(rows):
        for c in range(rows - r):
            out.append(box(None, "%sCrate%d_%d" % (prefix, r, c), [x + (c - (rows - r - 1) / 2) * 1.05, 0.5 + r * 1.0, z],
                           [1, 1, 1], colour, body=25))
    return out


def barrel(id_, pos):
    return dict(id=id_, name="ExplosiveBarrel", position=list(pos), components=[
        dict(type="RigidBody", mass=40, isKinematic=True),
        dict(type="CapsuleCollider", radius=0.45, height=1.2, direction=1),
        # Mass-blind (velocity change) on purpose: a mass-aware blast that moves a 1200 kg truck
        # throws a rider at 100 m/s. Low and mostly sideways: it pushes a truck aside and
        # tips it without turning it over or lifting it over the walls, and flings a figure.
        dict(type="ExplosiveBarrel", delay=0.15, radius=7, force=5, upwardsModifier=0.2, forceMode=3,
             explosionEffect="templates/effects/explosion.json"),
        dict(type="MyExplosive"),
    ], children=[dict(name="BarrelMesh", scale=[0.9, 1.2, 0.9],
                      components=[dict(type="MeshRenderer", mesh="cylinder", color=[0.85, 0.12, 0.10])])])


def spring(id_, pos, force):
    # The pad's origin sits on the road; the trigger is a thin slice just past it, so a wheel is
    # nearly overhead when it enters and the radial kick points mostly up.
    return dict(id=id_, name="Spring", position=list(pos), components=[
        dict(type="BoxCollider", isTrigger=True, center=[0, 0.6, 0.35], size=[3.2, 1.2, 0.3]),
        dict(type="Spring", spring_height=2, spring_speed=10, explosive_force=force),
    ], children=[dict(name="SpringPad", position=[0, 0.08, 0], scale=[3.0, 0.16, 1.6],
                      components=[dict(type="MeshRenderer", mesh="box", color=[0.20, 0.80, 0.90])]),
                 dict(name="SpringCoil", position=[0, -0.3, 0], scale=[0.6, 0.6, 0.6],
                      components=[dict(type="MeshRenderer", mesh="cylinder", color=[0.6, 0.6, 0.65])])])


def patrol(prefix, points, speed, start, colour):
    pts = [dict(id="%sP%d" % (prefix, i), name="%sPoint%d" % (prefix, i), position=list(p)) for i, p in enumerate(points)]
    target = dict(id=prefix + "Drone", name=prefix + "Drone", position=list(points[0]),
                  components=[dict(type="MeshRenderer", mesh="sphere", color=colour)], scale=[0.8, 0.8, 0.8],
                  children=[dict(name="DroneEye", position=[0, 0, 0.45], scale=[0.3, 0.3, 0.3],
                                 components=[dict(type="MeshRenderer", mesh="sphere", color=[0.1, 0.1, 0.1])])])
    follow = dict(name=prefix + "Patrol", components=[dict(type="MyPathFollow", target=prefix + "Drone",
                                                             points=[p["id"] for p in pts], speed=speed, startPos=start)],
                  children=pts + [target])
    return follow


def spectator(id_, pos, colour):
    return dict(id=id_, name="Spectator", position=list(pos), components=[dict(type="MyReceiver")], children=[
        dict(name="SpectatorBody", position=[0, 0.9, 0], scale=[0.6, 1.8, 0.6],
             components=[dict(type="MeshRenderer", mesh="capsule", color=colour)]),
        dict(name="SpectatorCamera", position=[0, 1.5, 0.4], scale=[0.3, 0.25, 0.5],
             components=[dict(type="MeshRenderer", mesh="box", color=[0.1, 0.1, 0.1])])])


def balloon(pos, colour):
    return dict(name="Balloon", position=list(pos), scale=[1.2, 1.2, 1.2],
                components=[dict(type="MeshRenderer", mesh="sphere", color=colour),
                            dict(type="motionStretch", speed=2.5, magnitude=2)])


def stop_barrier(pos, width):
    return box(None, "StopBarrier", pos, [width, 1.6, 1.2], [0.70, 0.70, 0.72],
               extra=[dict(type="ObstacleStopTruck")])


GLASS_TINT = [0.75, 0.90, 1.0, 0.45]  # faint: the camera never treats a pane as blocking its view
STEEL = [0.35, 0.37, 0.40]


def glass_pane(name, pos, size, shards=30):
    """A pane that shatters when the truck or the rider goes through it: a trigger, not a wall, so
    it never stops a run; GlassPane plays the glass sound, throws shards and hides it."""
    o = box(None, name, pos, size, GLASS_TINT, extra=[dict(type="GlassPane", shards=shards)])
    o["components"][0]["isTrigger"] = True
    o["components"][1]["material"] = "glass"
    o["components"][1]["castShadows"] = False
    return o


def glass_wall(prefix, z, posts_x, width, height):
    """Panes across the lane between steel posts, under a beam above a rider on a bus roof. The
    posts stand between the launch lines (`posts_x`), so a truck that keeps straight meets glass."""
    edges = [-width / 2] + sorted(posts_x) + [width / 2]
    out = [box(None, "GlassPost", [x, height / 2, z], [0.25, height, 0.25], STEEL) for x in posts_x]
    out.append(box(None, "GlassBeam", [0, height + 0.15, z], [width, 0.3, 0.3], STEEL))
    for i, (x0, x1) in enumerate(zip(edges, edges[1:])):
        x0 += 0.125 if i > 0 else 0
        x1 -= 0.125 if i < len(edges) - 2 else 0
        out.append(glass_pane("%sPane%d" % (prefix, i + 1), [(x0 + x1) / 2, height / 2, z], [x1 - x0, height, 0.06],
                              shards=max(20, int(6 * (x1 - x0)))))
    return out


def shop_windows(prefix, side, z0, z1, skip=(), length=5.0, gap=1.0, base=0.25):
    """Shop windows along the lane wall above the pavement, one pane a shop, leaving out the
    stretches in `skip` ((z0, z1) pairs, where a shelter stands)."""
    out, z, k = [], z0, 0
    while z + length <= z1:
        if not any(a < z + length and z < b for a, b in skip):
            out.append(glass_pane("%sWindow%d" % (prefix, k), [side * 11.95, base + 1.3, z + length / 2],
                                  [0.05, 2.4, length], shards=40))
            out.append(make_art.mesh("WindowSill", "box", STEEL, (side * 11.94, base + 0.06, z + length / 2),
                                     (0.12, 0.12, length), shadows=False))
            k += 1
        z += length + gap
    return out


def bus_shelter(prefix, side, z, base=0.25):
    """A glazed shelter on the pavement, its open face to the road: a back pane along the wall and
    two end panes, four poles and a roof."""
    xb, xf, half, h = side * 11.8, side * 9.4, 2.0, 2.3
    xm = (xb + xf) / 2
    out = [box(None, "ShelterPole", [x, base + h / 2, z + dz], [0.1, h, 0.1], STEEL) for x in (xb, xf) for dz in (-half, half)]
    out.append(box(None, "ShelterRoof", [xm, base + h + 0.06, z], [abs(xb - xf) + 0.3, 0.12, 2 * half + 0.3],
                   [0.25, 0.27, 0.30]))
    out.append(glass_pane(prefix + "Back", [xb, base + h / 2, z], [0.05, h, 2 * half - 0.1]))
    for end, dz in (("Front", half), ("Rear", -half)):
        out.append(glass_pane(prefix + end, [xm, base + h / 2, z + dz], [abs(xb - xf) - 0.1, h, 0.05], shards=20))
    out.append(box(None, "ShelterBench", [side * 11.3, base + 0.25, z], [0.5, 0.5, 3.0], [0.55, 0.38, 0.22]))
    return out


def holders(positions):
    out = []
    for i, (p, yaw) in enumerate(positions):
        out.append(dict(id="holder%d" % (i + 1), name="TruckAndRagdollHolder%d" % (i + 1), position=list(p),
                        rotation=[0, yaw, 0], children=[
                            # Placeholder marker; the assembly removes it when the vehicle arrives.
                            dict(name="HolderMarker", scale=[2, 0.02, 4],
                                 components=[dict(type="MeshRenderer", mesh="box", color=[1, 1, 1, 0.4])])]))
    return out


# Metres; tuned with `kovra balance`. Tall: a rider thrown off a fast truck meets the wall instead
# of flying over it onto the soft ground beyond (at 5 m most of the strongest launches did).
END_WALL_GAP, END_WALL_HEIGHT = 9.0, 12.0
CATCH_FLOOR_REACH = 1000  # metres from the lane's middle


def catch_floor(centre_z, ground_w, ground_l):
    """Unseen floor at road height around the ground, out to CATCH_FLOOR_REACH: a rider thrown
    past the grass's edge still lands and comes to rest, so the run ends. Four slabs that frame
    the ground without overlapping it (a second surface under the grass would double every
    landing's contacts). Colliders only: the picture is unchanged."""
    reach = CATCH_FLOOR_REACH
    far = 2 * reach
    side_w = reach - ground_w / 2
    slabs = [
        ("North", [0, centre_z + (ground_l / 2 + reach) / 2], [far, (reach - ground_l / 2)]),
        ("South", [0, centre_z - (ground_l / 2 + reach) / 2], [far, (reach - ground_l / 2)]),
        ("East", [(ground_w / 2 + reach) / 2, centre_z], [side_w, ground_l]),
        ("West", [-(ground_w / 2 + reach) / 2, centre_z], [side_w, ground_l]),
    ]
    return [dict(name="CatchFloor" + name, layer=GROUND_LAYER, position=[xz[0], -0.5, xz[1]], scale=[size[0], 1, size[1]],
                 components=[dict(type="BoxCollider", size=[1, 1, 1])]) for name, xz, size in slabs]


def level_file(no, name, price, theme, parts, holder_list, tutorial=None, track_len=140, width=24, lane_friction=None):
    objs = []
    # The lane reaches END_WALL_GAP past the stop barrier, where the end wall stands: a rider thrown
    # off a fast truck at the barrier meets it in the air, one thrown off a slow truck lands short.
    barrier_z = min(p["position"][2] for p in parts if p.get("name") == "StopBarrier")
    track_len = max(track_len, barrier_z + END_WALL_GAP + 19.5)
    centre_z = track_len / 2 - 20
    # The lane is walled, the ground reaches far beyond the walls: a ragdoll thrown over a wall
    # still lands, comes to rest and ends the run.
    look = make_art.THEMES[theme]
    ground_colour = look["ground"]
    objs.append(box("ground", "Ground", [0, -0.5, centre_z], [width + 160, 1, track_len + 160], ground_colour,
                    layer=GROUND_LAYER))
    lane = box(None, "Lane", [0, -0.49, centre_z], [width, 1, track_len], [c * 0.85 for c in ground_colour],
               layer=GROUND_LAYER)
    if lane_friction is not None:
        lane["components"][0]["friction"] = lane_friction
    objs.append(lane)
    for side, x in (("Left", -width / 2 - 0.5), ("Right", width / 2 + 0.5)):
        objs.append(box(None, "Wall" + side, [x, 1, centre_z], [1, 3, track_len], look["wall"]))
    end_z = min(track_len - 20 + 0.5, barrier_z + END_WALL_GAP)
    objs.append(box(None, "WallEnd", [0, END_WALL_HEIGHT / 2, end_z], [width + 2, END_WALL_HEIGHT, 1], look["wall"]))
    objs.append(box(None, "WallBack", [0, 1, -20.5], [width + 2, 3, 1], look["wall"]))
    objs.extend(catch_floor(centre_z, width + 160, track_len + 160))
    objs.extend(holder_list)
    objs.extend(parts)
    make_art.dress_level(objs, track_len, width, centre_z, theme)
    if tutorial:
        objs.append(dict(name="TutorialZoneJump", position=list(tutorial), components=[
            # Tall: a rider jumped early still passes through it on the way up or down.
            dict(type="BoxCollider", isTrigger=True, size=[width, 8, 2]),
            dict(type="TutorialTrigger", action=1)]))
    root = dict(id="level", name="Level%d" % no, components=[
        dict(type="Level", levelNo=no, levelName=name, coins=price, thumbnail=thumbnail("level", no),
             TruckAndRagdollHolderList=[h["id"] for h in holder_list], AngelSelector="angelSelector"),
        make_art.level_look(theme)],
        children=[dict(id="angelSelector", name="AngelSelector", position=[0, 0.01, 0])] + objs)
    return {"objects": [root]}


def ramp(name, pos, length, height, width, colour):
    import math
    angle = math.degrees(math.atan2(height, length))
    slope = math.hypot(length, height)
    # A thin slab tilted up toward +Z; its top surface starts at road level.
    return box(None, name, [pos[0], height / 2 - 0.15, pos[2]], [width, 0.3, slope], colour,
               rotation=[-angle, 0, 0], layer=GROUND_LAYER)


LEVELS = []


def early_hazards(prefix, z, spread=4, base=0.0):
    """Within reach of a strong launch before the rider jumps: a weak one stops short of them.
    `base` is the height of the road they stand on."""
    crates = crate_stack(prefix + "Early", 0, z + 6, 2, [0.70, 0.50, 0.28])
    for c in crates:
        c["position"][1] += base
    return [barrel(prefix + "EarlyBarrelL", [-spread, base + 0.6, z]),
            barrel(prefix + "EarlyBarrelR", [spread, base + 0.6, z + 3])] + crates


def level1():
    parts = [
        ramp("RampSmall", [0, 0, 22], 8, 2.4, 14, [0.95, 0.60, 0.20]),
        ramp("RampSide", [-4, 0, 46], 6, 1.2, 5, [0.95, 0.60, 0.20]),
        spring("spring1", [4, 0, 40], 420000),
        barrel("barrel1", [-4, 0.6, 58]),
        barrel("barrel1b", [4, 0.6, 62]),
        patrol("l1", [[-6, 2.5, 66], [6, 2.5, 66]], 3, 0.5, [0.95, 0.85, 0.25]),
        spectator("spectator1", [10, 0, 30], [0.55, 0.35, 0.75]),
        balloon([-9, 3, 36], [0.95, 0.30, 0.55]),
        stop_barrier([0, 0.8, 84], 24),
        box(None, "Pillar", [8, 1, 74], [1.2, 2, 1.2], [0.45, 0.45, 0.50]),
    ]
    parts += crate_stack("A", 0, 70, 3, [0.72, 0.52, 0.30])
    parts += early_hazards("l1", 30)
    # Pads on the launch lines just past the early props: a strong launch reaches them before the
    # rider jumps and is thrown high, a weak one stops short (likewise on levels 2 and 5).
    parts += [spring("spring1b", [-4, 0, 38], 420000)]
    parts += crate_stack("B", -4, 76, 2, [0.72, 0.52, 0.30])
    return level_file(1, "Training Yard", 0, "yard", parts,
                      holders([([-4, 0.02, 0], 0), ([4, 0.02, 0], 0)]), tutorial=[0, 2, 12], track_len=110)


def level2():
    """Canyon Jump: launched from a mesa, the truck jumps a gulch onto a lower mesa; a short launch
    drops into the gulch, where a pad and a ramp back up wait."""
    top, landing = 3.5, 1.5
    rock = [0.72, 0.45, 0.30]
    parts = [plateau("Mesa", -20, 28, top, 24, rock)]
    parts += high_walls(-20, 28, top + 2, 24)
    parts.append(box(None, "Kicker", [0, top + 0.37, 26], [24, 0.3, 4.2], [0.90, 0.45, 0.25], rotation=(-14, 0, 0),
                     layer=GROUND_LAYER))
    # The gulch floor is the lane itself; its way out is a ramp up onto the landing mesa.
    parts.append(ramp("RampGulch", [0, 0, 50], 6, landing, 24, [0.90, 0.45, 0.25]))
    parts.append(plateau("LandingMesa", 53, 82, landing, 24, [0.68, 0.42, 0.28]))
    for side, x in (("Left", -12.5), ("Right", 12.5)):
        parts.append(box(None, "HighWall" + side + "Landing", [x, (landing + 3) / 2, 67.5], [1, landing + 3, 29],
                         [0.50, 0.42, 0.38]))
    parts += [
        spring("spring2", [0, 0, 38], 420000),
        spring("spring2b", [-6, 0, 40], 420000),
        spring("spring2c", [6, landing, 60], 420000),
        barrel("barrel2", [5, landing + 0.6, 66]),
        barrel("barrel2b", [-5, landing + 0.6, 70]),
        barrel("barrel2c", [0, 0.6, 88]),
        patrol("l2", [[-7, landing + 2, 64], [7, landing + 2, 64], [0, landing + 4, 72]], 4, 0, [0.30, 0.85, 0.95]),
        spectator("spectator2", [-10, landing, 58], [0.25, 0.55, 0.35]),
        balloon([9, 8, 36], [0.30, 0.60, 0.95]),
        stop_barrier([0, 0.8, 100], 24),
    ]
    crates = crate_stack("C", -4, 74, 3, [0.55, 0.40, 0.28]) + crate_stack("C2", 5, 77, 2, [0.55, 0.40, 0.28])
    for c in crates:
        c["position"][1] += landing
    parts += crates + crate_stack("C3", 0, 94, 3, [0.55, 0.40, 0.28])
    return level_file(2, "Canyon Jump", 4800, "canyon", parts,
                      holders([([-5, top + 0.02, -4], 0), ([5, top + 0.02, -4], 0), ([0, top + 0.02, -12], 0)]),
                      track_len=125)


def level3():
    parts = [
        # Across every launch line: a rider who jumps off a slow truck early lands on it, a short
        # fall (likewise the first ramps of levels 5 and 7).
        ramp("Ramp1", [0, 0, 20], 6, 1.5, 14, [0.40, 0.40, 0.85]),
        ramp("Ramp2", [6, 0, 36], 8, 2.5, 4.5, [0.40, 0.40, 0.85]),
        # Between the launch lines (x -6, 0, 6): a truck that keeps straight passes them.
        box(None, "Slalom1", [-3, 1, 48], [2, 2, 1], [0.85, 0.85, 0.90]),
        box(None, "Slalom2", [3, 1, 56], [2, 2, 1], [0.85, 0.85, 0.90]),
        spring("spring3", [0, 0, 64], 420000),
        barrel("barrel3", [0, 0.6, 76]),
        barrel("barrel3b", [-6, 0.6, 78]),
        barrel("barrel3c", [6, 0.6, 78]),
        patrol("l3", [[-8, 2.5, 70], [8, 2.5, 70], [8, 2.5, 86], [-8, 2.5, 86]], 5, 0.25, [0.95, 0.40, 0.30]),
        spectator("spectator3", [11, 0, 60], [0.85, 0.65, 0.20]),
        balloon([-10, 4, 60], [0.60, 0.95, 0.40]),
        balloon([10, 4, 24], [0.95, 0.75, 0.30]),
        stop_barrier([0, 0.8, 104], 24),
    ]
    # The glazed wall of the foreman's office across the shed, past the slalom.
    parts += glass_wall("OfficeGlass", 60, [-9, -3, 3, 9], 24, 4.8)
    parts += crate_stack("D", -6, 90, 3, [0.62, 0.46, 0.30])
    parts += early_hazards("l3", 27, 6)
    parts += crate_stack("E", 6, 94, 3, [0.62, 0.46, 0.30])
    return level_file(3, "Night Factory", 8000, "factory", parts,
                      holders([([-6, 0.02, 0], 0), ([0, 0.02, 0], 0), ([6, 0.02, 0], 0)]), track_len=135)


# ---------------------------------------------------------------------------------------------
# Props of the street and the later levels
def parked_truck(name, pos, colour, yaw=0):
    """A parked vehicle the run's truck can shove aside (NCPTruck marks it as not ours)."""
    o = box(None, name, [pos[0], 0.9, pos[2]], [2.0, 1.8, 4.4], colour, rotation=(0, yaw, 0), body=900,
            extra=[dict(type="NCPTruck")])
    o["components"][0]["drag"] = 0.2
    return o


def lamp_post(pos):
    return box(None, "LampPost", [pos[0], 2.5, pos[2]], [0.3, 5, 0.3], [0.30, 0.32, 0.35])


def goal_gate(z, width):
    """The finish gate: two posts and a banner; Goal marks it."""
    return dict(name="GoalGate", position=[0, 0, z], components=[dict(type="Goal")], children=[
        box(None, "GoalPostLeft", [-width / 2 + 1, 2.5, 0], [0.5, 5, 0.5], [0.95, 0.95, 0.95]),
        box(None, "GoalPostRight", [width / 2 - 1, 2.5, 0], [0.5, 5, 0.5], [0.95, 0.95, 0.95]),
        dict(name="GoalBanner", position=[0, 5.2, 0], scale=[width - 2, 0.8, 0.2],
             components=[dict(type="MeshRenderer", mesh="box", color=[0.95, 0.25, 0.25])])])


def pizza_courier(id_, pos, colour):
    """An onlooker holding a pizza box out: the box hangs on a fixed joint that a hit tears off."""
    courier = spectator(id_, pos, colour)
    pizza = dict(id=id_ + "Pizza", name="Pizza", position=[pos[0] - 0.6, 1.3, pos[2]], components=[
        dict(type="RigidBody", mass=2, isKinematic=True),
        dict(type="BoxCollider", size=[0.6, 0.1, 0.6]),
        dict(type="FixedJoint", breakForce=300, breakTorque=300),
        dict(type="MyPizza", mainRigidBody=id_ + "Pizza", jointToArm=id_ + "Pizza"),
    ], children=[dict(name="PizzaBox", scale=[0.6, 0.1, 0.6],
                      components=[dict(type="MeshRenderer", mesh="box", color=[0.85, 0.70, 0.45])])])
    return [courier, pizza]


def plateau(name, z0, z1, height, width, colour):
    """A raised block of road from z0 to z1, its top at `height`, on the ground layer."""
    return box(None, name, [0, height / 2, (z0 + z1) / 2], [width, height, z1 - z0], colour, layer=GROUND_LAYER)


def high_walls(z0, z1, height, width):
    """Side walls tall enough to keep a truck on a raised road."""
    return [box(None, "HighWall" + side, [x, height / 2, (z0 + z1) / 2], [1, height, z1 - z0], [0.50, 0.42, 0.38])
            for side, x in (("Left", -width / 2 - 0.5), ("Right", width / 2 + 0.5))]


def level4():
    """Grand Stairs: launched from a terrace, the truck bounces down seven steps into a crate yard."""
    top = 6.0
    parts = [plateau("Terrace", -20, 20, top, 24, [0.70, 0.66, 0.60])]
    # A kicker at the terrace's edge: a fast truck flies out over the steps, a slow one rolls down.
    parts.append(box(None, "Kicker", [0, top + 0.37, 18], [24, 0.3, 4.2], [0.90, 0.45, 0.25], rotation=(-14, 0, 0),
                     layer=GROUND_LAYER))
    for k in range(1, 8):
        h = top - 0.75 * k
        parts.append(plateau("Step%d" % k, 20 + 4 * (k - 1), 20 + 4 * k, h, 24, [0.75 - 0.03 * k, 0.70, 0.62]))
    parts += high_walls(-20, 48, top + 2, 24)
    parts += [
        barrel("barrel4", [-5, 0.6, 62]),
        barrel("barrel4b", [5, 0.6, 66]),
        spring("spring4", [0, 0, 74], 380000),
        patrol("l4", [[-7, 2.5, 84], [7, 2.5, 84]], 4, 0.3, [0.95, 0.55, 0.85]),
        spectator("spectator4", [10, 0, 56], [0.35, 0.55, 0.80]),
        balloon([-9, 3.5, 70], [0.95, 0.85, 0.30]),
        stop_barrier([0, 0.8, 112], 24),
    ]
    parts += crate_stack("F", -5, 92, 3, [0.60, 0.45, 0.30])
    parts += crate_stack("G", 5, 98, 4, [0.60, 0.45, 0.30])
    return level_file(4, "Grand Stairs", 11200, "stairs", parts,
                      holders([([-5, top + 0.02, -4], 0), ([5, top + 0.02, -4], 0), ([0, top + 0.02, -12], 0)]),
                      track_len=145)


def level5():
    """Main Street: parked trucks to shove, drones crossing, a pizza courier and a finish gate."""
    # A low ramp just past the launch: a strong launch takes off into the early props, and a rider
    # who jumps off a slow truck early comes down on it, a short fall.
    parts = [ramp("RampStreet", [0, 0, 13], 10, 1.6, 14, [0.90, 0.75, 0.20])]
    for side, x in (("L", -10.5), ("R", 10.5)):
        parts.append(box(None, "Sidewalk" + side, [x, 0.12, 55], [3, 0.25, 150], [0.65, 0.65, 0.68], layer=GROUND_LAYER))
        for i, z in enumerate(range(20, 120, 25)):
            parts.append(lamp_post([x * 0.93, 0, z]))
    colours = [[0.80, 0.20, 0.20], [0.20, 0.40, 0.80], [0.25, 0.65, 0.30], [0.90, 0.90, 0.90], [0.40, 0.40, 0.45]]
    for i, (x, z) in enumerate([(-7, 30), (7, 42), (-7, 58), (7, 72), (-6.5, 90)]):
        parts.append(parked_truck("ParkedTruck%d" % (i + 1), [x, 0, z], colours[i]))
    parts += [
        patrol("l5a", [[-9, 1.6, 50], [9, 1.6, 50]], 5, 0.0, [0.95, 0.85, 0.25]),
        patrol("l5b", [[9, 2.2, 80], [-9, 2.2, 80]], 6, 0.5, [0.30, 0.85, 0.95]),
        barrel("barrel5", [2, 0.6, 100]),
        barrel("barrel5b", [-3, 0.6, 104]),
        spring("spring5", [0, 0, 64], 360000),
        balloon([9, 4, 110], [0.95, 0.30, 0.55]),
        goal_gate(116, 24),
        stop_barrier([0, 0.8, 122], 24),
    ]
    parts += pizza_courier("courier5", [-10.5, 0.25, 66], [0.85, 0.35, 0.25])
    parts += bus_shelter("ShelterEast", 1, 52) + bus_shelter("ShelterWest", -1, 76)
    parts += shop_windows("ShopEast", 1, 22, 112, skip=[(49, 55)]) + shop_windows("ShopWest", -1, 22, 112, skip=[(73, 79)])
    parts += crate_stack("H", 4, 110, 2, [0.62, 0.46, 0.30])
    parts += early_hazards("l5", 18, 4)
    parts += [spring("spring5b", [-4, 0, 27], 420000), spring("spring5c", [4, 0, 28], 420000)]
    return level_file(5, "Main Street", 13600, "street", parts,
                      holders([([-4, 0.02, 0], 0), ([4, 0.02, 0], 0)]), track_len=160)


def level6():
    """Cliff Drop: a run-up on a clifftop, a kicker at the edge and a barrel yard far below."""
    top = 2.5  # a higher cliff pays a weak launch's fall as much as a strong one's flight
    clifftop = plateau("Clifftop", -20, 26, top, 24, [0.40, 0.62, 0.32])
    clifftop["components"][1]["material"] = "grass"
    parts = [clifftop]
    parts += high_walls(-20, 26, top + 2, 24)
    parts.append(box(None, "Kicker", [0, top + 0.45, 24], [24, 0.3, 4.2], [0.90, 0.45, 0.25], rotation=(-14, 0, 0),
                     layer=GROUND_LAYER))
    for i, (x, z) in enumerate([(-6, 42), (0, 46), (6, 42), (-3, 54), (3, 54), (-8, 60), (8, 60)]):
        parts.append(barrel("barrel6_%d" % i, [x, 0.6, z]))
    parts += [
        spring("spring6", [0, 0, 70], 420000),
        patrol("l6", [[-8, 3, 66], [8, 3, 66], [0, 5, 74]], 4, 0.2, [0.95, 0.40, 0.30]),
        spectator("spectator6", [-10, 0, 48], [0.85, 0.65, 0.20]),
        balloon([10, 5, 50], [0.60, 0.95, 0.40]),
        stop_barrier([0, 0.8, 100], 24),
    ]
    parts += crate_stack("J", -5, 82, 3, [0.55, 0.40, 0.28])
    parts += crate_stack("K", 5, 86, 3, [0.55, 0.40, 0.28])
    return level_file(6, "Cliff Drop", 16800, "cliff", parts,
                      holders([([-5, top + 0.02, -6], 0), ([5, top + 0.02, -6], 0), ([0, top + 0.02, -14], 0)]),
                      track_len=130)


def level7():
    """Barrel Yard: a field of explosive drums laid out in staggered rows, pads to bounce into them."""
    parts = [ramp("RampYard", [0, 0, 16], 5, 1.0, 16, [0.95, 0.70, 0.10])]
    k = 0
    for row, z in enumerate([32, 39, 46, 53, 60]):
        xs = [-8, -3, 2, 7] if row % 2 == 0 else [-5.5, -0.5, 4.5, 9]
        for x in xs:
            parts.append(barrel("barrel7_%d" % k, [x, 0.6, z]))
            k += 1
    parts += [
        spring("spring7", [-6, 0, 25], 420000),
        spring("spring7b", [6, 0, 26], 420000),
        spring("spring7c", [0, 0, 68], 400000),
        patrol("l7", [[-8, 2.5, 74], [8, 2.5, 74]], 5, 0.0, [0.95, 0.55, 0.15]),
        spectator("spectator7", [10.5, 0, 36], [0.95, 0.75, 0.20]),
        balloon([-9, 4, 64], [0.95, 0.85, 0.25]),
        stop_barrier([0, 0.8, 100], 24),
    ]
    parts += crate_stack("Y", -5, 82, 3, [0.45, 0.50, 0.55]) + crate_stack("Y2", 5, 86, 3, [0.45, 0.50, 0.55])
    return level_file(7, "Barrel Yard", 20000, "barrels", parts,
                      holders([([-5, 0.02, 0], 0), ([5, 0.02, 0], 0), ([0, 0.02, -6], 0)]), track_len=125)


def container(name, pos, colour, yaw=0):
    """A loose shipping container: heavy, it stops a light vehicle and is shoved by a heavy one."""
    o = box(None, name, [pos[0], 1.3, pos[2]], [2.4, 2.6, 6.0], colour, rotation=(0, yaw, 0), body=500)
    o["components"][0]["drag"] = 0.3
    return o


def level8():
    """Frozen Harbour: an icy quay where nothing grips: trucks drift, riders slide a long way, and
    loose containers skate about."""
    parts = [
        container("Container1", [-6, 0, 34], [0.80, 0.20, 0.15], 10),
        container("Container2", [6, 0, 48], [0.15, 0.40, 0.70], -15),
        container("Container3", [0, 0, 64], [0.90, 0.60, 0.10], 80),
        ramp("RampQuay", [0, 0, 20], 6, 1.5, 12, [0.25, 0.45, 0.80]),
        spring("spring8", [-6, 0, 14], 420000),
        spring("spring8b", [6, 0, 16], 420000),
        barrel("barrel8", [-4, 0.6, 78]),
        barrel("barrel8b", [4, 0.6, 82]),
        barrel("barrel8c", [0, 0.6, 92]),
        patrol("l8", [[-8, 3, 56], [8, 3, 56], [0, 5, 70]], 5, 0.4, [0.95, 0.95, 0.98]),
        spectator("spectator8", [-10.5, 0, 40], [0.20, 0.30, 0.60]),
        balloon([9, 5, 90], [0.95, 0.35, 0.25]),
        stop_barrier([0, 0.8, 116], 24),
    ]
    parts += crate_stack("Q", -5, 100, 3, [0.62, 0.46, 0.30]) + crate_stack("Q2", 5, 104, 2, [0.62, 0.46, 0.30])
    # Slippery, not frictionless: a rider sliding on the ice still comes to rest and ends the run.
    return level_file(8, "Frozen Harbour", 23200, "harbour", parts,
                      holders([([-5, 0.02, 0], 0), ([5, 0.02, 0], 0)]), track_len=140, lane_friction=0.12)


def fire_hoop(name, pos, radius):
    """A burning hoop to jump through: render only (the flight through it is the show)."""
    return dict(name=name, position=list(pos), children=[
        make_art.mesh("HoopRing", "meshes/ring.json", make_art.glow([1.0, 0.55, 0.15], 2.4), (0, 0, 0),
                      (radius * 2, radius * 2, radius * 2), rotation=[90, 0, 0], shadows=False),
        make_art.mesh("HoopPost", "cylinder", [0.3, 0.3, 0.32], (0, -pos[1] / 2 - radius / 2, 0),
                      (0.3, (pos[1] - radius) / 2, 0.3), shadows=False)])


def level9():
    """Stunt Arena: a big launch ramp under burning hoops, a kicker, pads and a crate pyramid
    before the crowd."""
    parts = [
        ramp("RampBig", [0, 0, 22], 12, 4.0, 16, [0.95, 0.20, 0.25]),
        ramp("RampKicker", [0, 0, 70], 5, 1.6, 10, [0.95, 0.85, 0.20]),
        fire_hoop("FireHoop1", [0, 8, 34], 3.5),
        fire_hoop("FireHoop2", [0, 7, 46], 3.0),
        spring("spring9", [-6, 0, 50], 420000),
        spring("spring9b", [6, 0, 52], 420000),
        barrel("barrel9", [-7, 0.6, 60]),
        barrel("barrel9b", [7, 0.6, 60]),
        barrel("barrel9c", [0, 0.6, 84]),
        patrol("l9", [[-8, 4, 40], [8, 4, 40]], 6, 0.5, [0.95, 0.30, 0.60]),
        spectator("spectator9", [10.5, 0, 28], [0.20, 0.45, 0.90]),
        balloon([-9, 5, 40], [0.95, 0.85, 0.25]),
        balloon([9, 6, 78], [0.30, 0.80, 0.40]),
        stop_barrier([0, 0.8, 116], 24),
    ]
    # The stunt's glass wall: the kicker throws the truck through it.
    parts += glass_wall("StuntGlass", 77, [-9, -3, 3, 9], 24, 5.2)
    parts += crate_stack("P", 0, 94, 5, [0.85, 0.75, 0.55])
    return level_file(9, "Stunt Arena", 26400, "arena", parts,
                      holders([([-6, 0.02, 0], 0), ([0, 0.02, -4], 0), ([6, 0.02, 0], 0)]), track_len=140)


def effects():
    blood = {"objects": [dict(name="BloodEffect", components=[
        dict(type="ParticleBurst", count=18, lifetime=0.5, speed=2.5, spreadAngle=55, gravity=9.81, size=0.06,
             color=[0.65, 0.02, 0.03])])]}
    explosion = {"objects": [dict(name="Explosion", components=[
        dict(type="ParticleBurst", count=48, lifetime=0.9, speed=7, spreadAngle=85, gravity=1.5, size=0.3,
             color=[1.0, 0.55, 0.10])], children=[
        dict(name="Scorch", position=[0, -0.55, 0], scale=[2.4, 0.02, 2.4],
             components=[dict(type="MeshRenderer", mesh="cylinder", color=[0.12, 0.10, 0.09])])])]}
    return blood, explosion


def write(rel, data):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    write("ragdoll/ragdoll.json", {"objects": [ragdoll_object("", "red")]})
    for v in VEHICLES:
        write("vehicles/vehicle%d.json" % v["no"], vehicle_file(v))
    for i, make in enumerate([level1, level2, level3, level4, level5, level6, level7, level8, level9]):
        write("levels/level%d.json" % (i + 1), make())
    blood, explosion = effects()
    write("effects/blood.json", blood)
    write("effects/explosion.json", explosion)


if __name__ == "__main__":
    main()
