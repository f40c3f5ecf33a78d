"""The look of the templates: what make_templates.py builds is dressed here with shaped meshes,
materials, faces and roadside scenery. Only render objects are added or changed (MeshRenderer
children without bodies or colliders), so a dressed template plays exactly as a bare one.
"""
import math

FACE_DARK = [0.08, 0.07, 0.07]
EYE_WHITE = [0.97, 0.97, 0.95]
HAIR = {"red": [0.30, 0.18, 0.10], "blue": [0.12, 0.10, 0.09], "yellow": [0.85, 0.70, 0.35]}
SHOE = [0.14, 0.12, 0.12]
TYRE = [0.10, 0.10, 0.11]
RIM = [0.78, 0.79, 0.82]
GLASS = [0.22, 0.32, 0.42, 1.0]
TRUNK = [0.42, 0.28, 0.16]
LEAVES = [[0.20, 0.50, 0.22], [0.26, 0.56, 0.20], [0.16, 0.44, 0.26]]


def mesh(name, mesh_name, colour, pos=(0, 0, 0), scale=(1, 1, 1), rotation=None, material=None, shadows=True):
    mr = dict(type="MeshRenderer", mesh=mesh_name, color=list(colour))
    if material:
        mr["material"] = material
    if not shadows:
        mr["castShadows"] = False
    o = dict(name=name, position=[round(c, 4) for c in pos], scale=[round(c, 4) for c in scale], components=[mr])
    if rotation:
        o["rotation"] = list(rotation)
    return o


def _find(objs, name):
    for o in objs:
        if o.get("name") == name:
            return o
        found = _find(o.get("children", []), name)
        if found:
            return found
    return None


def _renderer(o):
    for c in o.get("components", []):
        if c["type"] == "MeshRenderer":
            return c
    return None


# ---------------------------------------------------------------------------------------------
# The rider: a face on the head, hair, hands at the ends of the arms and shoes under the legs.
def dress_bone(bone_id, bone, look, skin):
    """Adds the render-only details of one bone (a dict as ragdoll_object builds it)."""
    extra = []
    if bone_id == "head":
        for side in (-1, 1):
            extra.append(mesh("Eye", "sphere", EYE_WHITE, (side * 0.045, 0.025, 0.1), (0.06, 0.065, 0.04), shadows=False))
            extra.append(mesh("Pupil", "sphere", FACE_DARK, (side * 0.045, 0.025, 0.118), (0.03, 0.035, 0.02), shadows=False))
            extra.append(mesh("Brow", "box", FACE_DARK, (side * 0.047, 0.07, 0.112), (0.05, 0.012, 0.01), shadows=False,
                              rotation=[0, 0, -side * 8]))
        extra.append(mesh("Nose", "sphere", [c * 0.92 for c in skin], (0, -0.01, 0.118), (0.035, 0.045, 0.04), shadows=False))
        extra.append(mesh("Mouth", "box", [0.55, 0.12, 0.12], (0, -0.062, 0.104), (0.07, 0.016, 0.012), shadows=False))
        extra.append(mesh("Hair", "sphere", HAIR.get(look, HAIR["blue"]), (0, 0.085, -0.02), (0.25, 0.12, 0.25)))
        for side in (-1, 1):
            extra.append(mesh("Ear", "sphere", skin, (side * 0.118, 0.0, 0), (0.03, 0.06, 0.045), shadows=False))
    elif bone_id in ("lowerArmL", "lowerArmR"):
        extra.append(mesh("Hand", "meshes/blob.json", skin, (0, -0.18, 0.01), (0.085, 0.1, 0.07)))
    elif bone_id in ("lowerLegL", "lowerLegR"):
        extra.append(mesh("Shoe", "meshes/shoe.json", SHOE, (0, -0.25, 0.045), (0.12, 0.08, 0.24)))
    elif bone_id == "chest":
        extra.append(mesh("Collar", "capsule", skin, (0, 0.245, 0.0), (0.1, 0.035, 0.1), shadows=False))
    bone.setdefault("children", []).extend(extra)
    for child in bone["children"]:
        if child["name"] == bone_id + "Mesh":
            _renderer(child)["material"] = "paint" if bone_id in ("chest", "upperArmL", "upperArmR") else "plain"


# ---------------------------------------------------------------------------------------------
# Vehicles: a shaped body and cab with windows, tyres with rims, lights and bumpers.
def dress_vehicle(truck, size, wheel_r, body_col, cabin_col):
    w, h, l = size
    children = truck["children"]
    chassis = _find(children, "ChassisMesh")
    if chassis:
        r = _renderer(chassis)
        r["mesh"] = "meshes/body.json"
        r["material"] = "paint"
        # Bumpers, lights and a stripe live beside the body, so the body's scale leaves them be.
        cy = chassis["position"][1]
        extra = [
            mesh("BumperFront", "meshes/body.json", [0.16, 0.16, 0.17], (0, cy - h * 0.25, l / 2 + 0.06), (w * 1.02, h * 0.35, 0.2), material="metal"),
            mesh("BumperBack", "meshes/body.json", [0.16, 0.16, 0.17], (0, cy - h * 0.25, -l / 2 - 0.06), (w * 1.02, h * 0.35, 0.2), material="metal"),
            mesh("Stripe", "box", [min(1, c * 0.5 + 0.5) for c in body_col], (0, cy + h * 0.12, 0), (w * 1.005, h * 0.12, l * 0.92), material="paint", shadows=False),
        ]
        for side in (-1, 1):
            extra.append(mesh("HeadLight", "sphere", [1.0, 0.96, 0.8], (side * w * 0.36, cy + h * 0.1, l / 2 + 0.01), (0.22, 0.16, 0.08), material="glass", shadows=False))
            extra.append(mesh("TailLight", "box", [0.9, 0.1, 0.08], (side * w * 0.38, cy + h * 0.1, -l / 2 - 0.01), (0.24, 0.12, 0.04), material="glass", shadows=False))
        children.extend(extra)
    cabin = _find(children, "Cabin")
    cab_mesh = _find(children, "CabinMesh")
    if cab_mesh:
        r = _renderer(cab_mesh)
        r["mesh"] = "meshes/cab.json"
        r["material"] = "paint"
        cw, ch, cl = cab_mesh["scale"]
        windows = [
            # Windscreen along the cab's leaning front, side windows and the rear window.
            mesh("Windscreen", "box", GLASS, (0, ch * 0.18, cl * 0.38), (cw * 0.8, ch * 0.42, 0.04), rotation=[-24, 0, 0], material="glass", shadows=False),
            mesh("RearWindow", "box", GLASS, (0, ch * 0.16, -cl * 0.502), (cw * 0.7, ch * 0.34, 0.03), material="glass", shadows=False),
        ]
        for side in (-1, 1):
            windows.append(mesh("SideWindow", "box", GLASS, (side * cw * 0.49, ch * 0.16, -cl * 0.02), (0.03, ch * 0.36, cl * 0.62), material="glass", shadows=False))
        cabin.setdefault("children", []).extend(windows)
    for wid in ("wheelFL", "wheelFR", "wheelRL", "wheelRR"):
        wheel = _find(children, wid)
        if not wheel:
            continue
        side = -1 if wid.endswith("L") else 1
        tyre = _find(wheel["children"], wid + "Mesh")
        if tyre:
            r = _renderer(tyre)
            r["mesh"] = "meshes/tyre.json"
            r["color"] = TYRE
            tyre["scale"] = [wheel_r * 2, 0.36, wheel_r * 2]
        wheel["children"].append(mesh(wid + "Rim", "meshes/rim.json", RIM, (side * 0.17, 0, 0), (wheel_r * 1.25, 0.06, wheel_r * 1.25),
                                      rotation=[0, 0, 90], material="metal", shadows=False))
        wheel["children"].append(mesh(wid + "Hub", "sphere", [0.3, 0.3, 0.32], (side * 0.2, 0, 0), (wheel_r * 0.35, wheel_r * 0.35, wheel_r * 0.35), material="metal", shadows=False))
    return truck


# ---------------------------------------------------------------------------------------------
# Levels: grass and road, hazard bands on ramps, trees, posts and hills beyond the walls.
def dress_level(objs, track_len, width, centre_z, ground_colour):
    for o in objs:
        r = _renderer(o) if o.get("components") else None
        if not r:
            continue
        name = o.get("name", "")
        if name == "Ground":
            r["material"] = "grass"
            r["color"] = [0.36, 0.62, 0.30]
        elif name == "Lane":
            r["material"] = "road"
            r["color"] = [0.33, 0.33, 0.35]
        elif name.startswith("Ramp"):
            r["material"] = "stripes"
    objs.extend(roadside(track_len, width, centre_z))


def tree(x, z, k, height):
    leaves = LEAVES[k % len(LEAVES)]
    return dict(name="Tree", position=[round(x, 3), 0, round(z, 3)], children=[
        mesh("Trunk", "cylinder", TRUNK, (0, height * 0.2, 0), (0.35, height * 0.2, 0.35), shadows=False),
        mesh("Leaves", "meshes/cone.json", leaves, (0, height * 0.62, 0), (height * 0.55, height * 0.7, height * 0.55), shadows=False),
    ])


def roadside(track_len, width, centre_z):
    """Render-only scenery outside the walls; a fixed pattern, so every build is the same."""
    out = []
    z0, z1 = centre_z - track_len / 2, centre_z + track_len / 2
    k = 0
    z = z0 + 4
    while z < z1 + 30:
        for side in (-1, 1):
            jitter = math.sin(k * 12.9898) * 2.5
            x = side * (width / 2 + 6 + abs(jitter))
            out.append(tree(x, z + jitter, k, 5.5 + 2.0 * (0.5 + 0.5 * math.sin(k * 3.7))))
            k += 1
        z += 11
    # Fence posts with a rail just outside each wall.
    for side in (-1, 1):
        x = side * (width / 2 + 2.2)
        out.append(mesh("Rail", "box", [0.92, 0.92, 0.9], (x, 0.8, centre_z), (0.08, 0.08, track_len), shadows=False))
        zp = z0
        while zp <= z1:
            out.append(mesh("Post", "box", [0.95, 0.95, 0.92], (x, 0.45, zp), (0.12, 0.9, 0.12), shadows=False))
            zp += 16
    # Far hills closing the view at the end of the track.
    for i, (x, s, c) in enumerate([(-40, 28, [0.30, 0.52, 0.32]), (5, 36, [0.27, 0.48, 0.30]), (45, 30, [0.32, 0.55, 0.30])]):
        out.append(mesh("Hill", "meshes/blob.json", c, (x, -s * 0.15, z1 + 60 + i * 8), (s * 2.2, s * 0.8, s), shadows=False))
    return out
