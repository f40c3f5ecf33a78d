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
def dress_vehicle(truck, v, geo):
    """Dresses a vehicle built by make_templates.vehicle_file: the common body, cab, lights and
    tyres, then what makes its kind what it is (a bed, a tipper, a ladder, a rocket...)."""
    w, h, l = v["size"]
    kind = v["kind"]
    body_col, cabin_col = v["body"], v["cabin_col"]
    children = truck["children"]
    chassis = _find(children, "ChassisMesh")
    cy = geo["chassis_y"]
    top = geo["bed_top"]
    r = _renderer(chassis)
    r["mesh"] = "meshes/body.json"
    r["material"] = "paint"
    extra = []
    if kind not in ("kart", "sled"):
        # Bumpers, lights and a stripe live beside the body, so the body's scale leaves them be.
        extra += [
            mesh("BumperFront", "meshes/body.json", DARK_METAL, (0, cy - h * 0.25, l / 2 + 0.06), (w * 1.02, h * 0.35, 0.2), material="metal"),
            mesh("BumperBack", "meshes/body.json", DARK_METAL, (0, cy - h * 0.25, -l / 2 - 0.06), (w * 1.02, h * 0.35, 0.2), material="metal"),
            mesh("Stripe", "box", [min(1, c * 0.5 + 0.5) for c in body_col], (0, cy + h * 0.12, 0), (w * 1.005, h * 0.12, l * 0.92), material="paint", shadows=False),
        ]
        for side in (-1, 1):
            extra.append(mesh("HeadLight", "sphere", LAMP, (side * w * 0.36, cy + h * 0.1, l / 2 + 0.01), (0.22, 0.16, 0.08), material="glass", shadows=False))
            extra.append(mesh("TailLight", "box", [0.9, 0.1, 0.08], (side * w * 0.38, cy + h * 0.1, -l / 2 - 0.01), (0.24, 0.12, 0.04), material="glass", shadows=False))
    extra += KIND_DRESS[kind](v, geo)
    children.extend(extra)
    cab_mesh = _find(children, "CabinMesh")
    if cab_mesh:
        cabin = _find(children, "Cabin")
        r = _renderer(cab_mesh)
        r["material"] = "paint"
        cw, ch, cl = cab_mesh["scale"]
        if kind == "bus":
            cabin.setdefault("children", []).extend(bus_windows(cw, ch, cl))
            r["mesh"] = "meshes/body.json"
        else:
            r["mesh"] = "meshes/cab.json"
            windows = [
                # Windscreen along the cab's leaning front, side windows and the rear window.
                mesh("Windscreen", "box", GLASS, (0, ch * 0.18, cl * 0.38), (cw * 0.8, ch * 0.42, 0.04), rotation=[-24, 0, 0], material="glass", shadows=False),
                mesh("RearWindow", "box", GLASS, (0, ch * 0.16, -cl * 0.502), (cw * 0.7, ch * 0.34, 0.03), material="glass", shadows=False),
            ]
            for side in (-1, 1):
                windows.append(mesh("SideWindow", "box", GLASS, (side * cw * 0.49, ch * 0.16, -cl * 0.02), (0.03, ch * 0.36, cl * 0.62), material="glass", shadows=False))
            cabin.setdefault("children", []).extend(windows)
    tyre_width = {"monster": 0.75, "tractor": 0.55, "kart": 0.3, "sled": 0.2}.get(kind, 0.36)
    for wid in ("wheelFL", "wheelFR", "wheelRL", "wheelRR"):
        wheel = _find(children, wid)
        side = -1 if wid.endswith("L") else 1
        wr = wheel["components"][0]["radius"]
        tyre = _find(wheel["children"], wid + "Mesh")
        r = _renderer(tyre)
        r["mesh"] = "meshes/tyre.json"
        r["color"] = TYRE
        tyre["scale"] = [wr * 2, tyre_width, wr * 2]
        rim_col = {"monster": [0.95, 0.80, 0.15], "tractor": [0.95, 0.75, 0.10], "kart": [0.9, 0.9, 0.95]}.get(kind, RIM)
        wheel["children"].append(mesh(wid + "Rim", "meshes/rim.json", rim_col, (side * (tyre_width / 2 - 0.01), 0, 0), (wr * 1.25, 0.06, wr * 1.25),
                                      rotation=[0, 0, 90], material="metal", shadows=False))
        wheel["children"].append(mesh(wid + "Hub", "sphere", [0.3, 0.3, 0.32], (side * (tyre_width / 2 + 0.03), 0, 0), (wr * 0.35, wr * 0.35, wr * 0.35), material="metal", shadows=False))
        if kind == "sled":
            tyre["scale"] = [wr * 1.6, 0.15, wr * 1.6]  # small guide wheels inside the skids
    return truck


DARK_METAL = [0.16, 0.16, 0.17]
CHROME = [0.85, 0.86, 0.9]
LAMP = [1.6, 1.5, 1.2]  # above white: lamps read as lit at night too
FLAME = [3.2, 1.7, 0.4, 0.85]  # brighter than white: a flame glows in any light
FLAME_CORE = [3.5, 3.2, 2.2, 0.9]


def _dress_pickup(v, geo):
    w, h, l = v["size"]
    top = geo["bed_top"]
    bed_front = geo["cabin_z"] - geo["cabin_len"] / 2
    bed_len = bed_front + l / 2
    out = []
    for side in (-1, 1):
        out.append(mesh("BedRail", "box", v["body"], (side * (w / 2 - 0.06), top + 0.22, bed_front - bed_len / 2), (0.1, 0.44, bed_len - 0.1), material="paint"))
    out.append(mesh("Tailgate", "box", v["body"], (0, top + 0.22, -l / 2 + 0.06), (w - 0.1, 0.44, 0.1), material="paint"))
    out.append(mesh("RollBar", "meshes/body.json", CHROME, (0, top + 0.75, bed_front - 0.15), (w * 0.9, 0.12, 0.12), material="metal"))
    return out


def _dress_dump(v, geo):
    w, h, l = v["size"]
    top = geo["bed_top"]
    bed_front = geo["cabin_z"] - geo["cabin_len"] / 2 - 0.1
    bed_len = bed_front + l / 2
    zc = bed_front - bed_len / 2
    steel = [0.55, 0.52, 0.48]
    out = [
        # The tipper: a steel box with a lip over the cab and a tilted floor, on a hydraulic ram.
        mesh("TipperFloor", "box", steel, (0, top + 0.05, zc), (w, 0.1, bed_len), material="metal"),
        mesh("TipperFront", "box", v["body"], (0, top + 0.75, bed_front - 0.05), (w, 1.5, 0.12), material="paint"),
        mesh("TipperLip", "box", v["body"], (0, top + 1.45, bed_front + 0.45), (w, 0.1, 1.0), material="paint"),
        mesh("Ram", "cylinder", CHROME, (0, top - 0.1, bed_front - 0.4), (0.18, 0.35, 0.18), rotation=[30, 0, 0], material="metal"),
    ]
    for side in (-1, 1):
        out.append(mesh("TipperSide", "box", v["body"], (side * (w / 2 - 0.06), top + 0.55, zc - 0.1), (0.12, 1.1, bed_len - 0.2), rotation=[-4, 0, 0], material="paint"))
        for k in range(3):
            out.append(mesh("TipperRib", "box", [c * 0.8 for c in v["body"]], (side * (w / 2 + 0.01), top + 0.55, zc - bed_len * 0.3 + k * bed_len * 0.3), (0.06, 1.0, 0.12), shadows=False))
        # A third axle between the other two: a dump truck has six wheels.
        out.append(mesh("MiddleTyre", "meshes/tyre.json", TYRE, (side * (w / 2 - 0.05), v["wheel_r"], -l * 0.1), (v["wheel_r"] * 2, 0.36, v["wheel_r"] * 2), rotation=[0, 0, 90]))
    out.append(mesh("Grille", "box", DARK_METAL, (0, geo["chassis_y"], l / 2 + 0.02), (w * 0.6, h * 0.6, 0.04), material="metal", shadows=False))
    return out


def _dress_monster(v, geo):
    w, h, l = v["size"]
    top = geo["bed_top"]
    wr = v["wheel_r"]
    out = []
    # Long shocks from the body down to each hub, and a chrome roll cage over the bed.
    for sx in (-1, 1):
        for sz in (-1, 1):
            z = sz * (l / 2 - wr - 0.2)
            out.append(mesh("Shock", "cylinder", CHROME, (sx * w * 0.35, wr + 0.25, z), (0.12, (geo["chassis_y"] - wr) * 0.6 + 0.1, 0.12), rotation=[0, 0, sx * 30], material="metal"))
            out.append(mesh("Spring", "cylinder", [0.95, 0.20, 0.15], (sx * w * 0.35, wr + 0.25, z), (0.2, 0.18, 0.2), rotation=[0, 0, sx * 30], shadows=False))
    bed_front = geo["cabin_z"] - geo["cabin_len"] / 2
    for side in (-1, 1):
        out.append(mesh("CageBar", "cylinder", CHROME, (side * w * 0.42, top + 0.55, bed_front - 0.1), (0.08, 0.55, 0.08), material="metal"))
        out.append(mesh("Flame", "box", [0.98, 0.55, 0.10], (side * (w / 2 + 0.005), geo["chassis_y"], l * 0.1), (0.01, h * 0.5, l * 0.5), shadows=False))
    out.append(mesh("CageTop", "cylinder", CHROME, (0, top + 1.1, bed_front - 0.1), (0.08, w * 0.42, 0.08), rotation=[0, 0, 90], material="metal"))
    out.append(mesh("RoofLights", "box", LAMP, (0, top + geo["cabin_h"] + 0.06, geo["cabin_z"] + 0.2), (w * 0.6, 0.1, 0.12), material="glass", shadows=False))
    return out


def _dress_kart(v, geo):
    w, h, l = v["size"]
    top = geo["bed_top"]
    cy = geo["chassis_y"]
    out = [
        mesh("Seat", "meshes/blob.json", [0.12, 0.12, 0.14], (0, top + 0.2, -l * 0.18), (0.55, 0.5, 0.45)),
        mesh("SteeringColumn", "cylinder", DARK_METAL, (0, top + 0.25, l * 0.18), (0.05, 0.22, 0.05), rotation=[-35, 0, 0], material="metal"),
        mesh("SteeringWheel", "meshes/rim.json", [0.1, 0.1, 0.1], (0, top + 0.45, l * 0.12), (0.32, 0.05, 0.32), rotation=[55, 0, 0], material="metal"),
        mesh("Nose", "meshes/body.json", v["body"], (0, cy + 0.05, l / 2 - 0.15), (w * 0.7, h * 1.2, 0.5), material="paint"),
        mesh("Engine", "box", DARK_METAL, (0, top + 0.15, -l / 2 + 0.3), (0.5, 0.3, 0.4), material="metal"),
        mesh("Exhaust", "cylinder", CHROME, (0.3, top + 0.2, -l / 2 + 0.05), (0.08, 0.15, 0.08), rotation=[90, 0, 0], material="metal"),
        mesh("RollHoop", "meshes/rim.json", CHROME, (0, top + 0.55, -l * 0.3), (0.9, 0.05, 0.9), rotation=[90, 0, 0], material="metal", shadows=False),
        mesh("Number", "box", [0.98, 0.98, 0.95], (0, cy + 0.16, l / 2 - 0.3), (0.4, 0.02, 0.25), shadows=False),
    ]
    for side in (-1, 1):
        out.append(mesh("SidePod", "meshes/body.json", v["body"], (side * (w / 2 - 0.12), cy, -0.1), (0.26, h * 1.1, l * 0.45), material="paint"))
    return out


def _dress_bus(v, geo):
    w, h, l = v["size"]
    top = geo["bed_top"]
    out = [
        mesh("RoofRack", "box", [0.6, 0.6, 0.62], (0, top + geo["cabin_h"] + 0.03, geo["stand"][1] + l * 0.12), (w * 0.7, 0.06, l * 0.25), material="metal", shadows=False),
        mesh("DestinationSign", "box", [2.0, 1.6, 0.3], (0, top + geo["cabin_h"] * 0.85, l / 2 - 0.05), (w * 0.6, 0.25, 0.05), shadows=False),
    ]
    for side in (-1, 1):
        out.append(mesh("Door", "box", GLASS, (side * (w / 2 + 0.01), top + geo["cabin_h"] * 0.4, l * 0.36), (0.03, geo["cabin_h"] * 0.75, 0.9), material="glass", shadows=False))
        out.append(mesh("MirrorArm", "box", DARK_METAL, (side * (w / 2 + 0.2), top + geo["cabin_h"] * 0.7, l / 2 - 0.3), (0.4, 0.05, 0.05), shadows=False))
    return out


def bus_windows(cw, ch, cl):
    out = [mesh("Windscreen", "box", GLASS, (0, ch * 0.1, cl / 2 + 0.01), (cw * 0.88, ch * 0.6, 0.04), material="glass", shadows=False),
           mesh("RearWindow", "box", GLASS, (0, ch * 0.2, -cl / 2 - 0.01), (cw * 0.7, ch * 0.35, 0.03), material="glass", shadows=False),
           mesh("Band", "box", [0.95, 0.95, 0.92], (0, -ch * 0.38, 0), (cw * 1.01, ch * 0.1, cl * 0.99), material="paint", shadows=False)]
    n = 7
    for side in (-1, 1):
        for k in range(n):
            z = -cl / 2 + cl * (k + 0.6) / (n + 0.5)
            out.append(mesh("BusWindow", "box", GLASS, (side * (cw / 2 + 0.01), ch * 0.12, z), (0.03, ch * 0.42, cl / (n + 0.5) * 0.8), material="glass", shadows=False))
    return out


def _dress_sled(v, geo):
    w, h, l = v["size"]
    top = geo["bed_top"]
    cy = geo["chassis_y"]
    rocket_len = l * 0.42
    rz = -l / 2 + rocket_len / 2 - 0.2
    ry = top + 0.32
    out = [
        # The rocket lies along the sled's back half: a body, a nose cone, four fins, the nozzle
        # and its flame.
        mesh("Rocket", "cylinder", [0.92, 0.92, 0.95], (0, ry, rz), (0.55, rocket_len / 2, 0.55), rotation=[90, 0, 0], material="metal"),
        mesh("RocketBand", "cylinder", v["cabin_col"], (0, ry, rz + rocket_len * 0.2), (0.57, 0.08, 0.57), rotation=[90, 0, 0], material="paint", shadows=False),
        mesh("RocketNose", "meshes/cone.json", v["cabin_col"], (0, ry, rz + rocket_len / 2 + 0.25), (0.55, 0.5, 0.55), rotation=[90, 0, 0], material="paint"),
        mesh("Nozzle", "meshes/cone.json", DARK_METAL, (0, ry, rz - rocket_len / 2 - 0.12), (0.5, 0.3, 0.5), rotation=[90, 0, 0], material="metal"),
        mesh("Flame", "meshes/cone.json", FLAME, (0, ry, rz - rocket_len / 2 - 0.75), (0.45, 1.0, 0.45), rotation=[-90, 0, 0], shadows=False),
        mesh("FlameCore", "meshes/cone.json", FLAME_CORE, (0, ry, rz - rocket_len / 2 - 0.45), (0.25, 0.5, 0.25), rotation=[-90, 0, 0], shadows=False),
        mesh("Windshield", "box", GLASS, (0, top + 0.3, l / 2 - 0.5), (w * 0.7, 0.5, 0.04), rotation=[-30, 0, 0], material="glass", shadows=False),
        mesh("NosePlate", "meshes/body.json", v["cabin_col"], (0, cy, l / 2 - 0.1), (w * 0.9, h * 1.1, 0.5), material="paint"),
    ]
    for k, (rot, pos) in enumerate([((0, 0, 0), (0, 0.4)), ((0, 0, 90), (0.4, 0)), ((0, 0, 0), (0, -0.4)), ((0, 0, 90), (-0.4, 0))]):
        out.append(mesh("Fin", "box", v["cabin_col"], (pos[0], ry + pos[1], rz - rocket_len * 0.35), (0.04, 0.4, 0.5), rotation=list(rot), material="paint"))
    for side in (-1, 1):
        # Skids along both sides, curled up at the front, hiding the small guide wheels.
        out.append(mesh("Skid", "box", CHROME, (side * (w / 2 + 0.05), 0.1, 0), (0.12, 0.12, l * 0.95), material="metal"))
        out.append(mesh("SkidTip", "box", CHROME, (side * (w / 2 + 0.05), 0.3, l * 0.49), (0.12, 0.12, 0.5), rotation=[-45, 0, 0], material="metal"))
        out.append(mesh("SkidPost", "box", DARK_METAL, (side * (w / 2 + 0.05), 0.3, l * 0.25), (0.08, 0.4, 0.08), shadows=False))
        out.append(mesh("SkidPost", "box", DARK_METAL, (side * (w / 2 + 0.05), 0.3, -l * 0.25), (0.08, 0.4, 0.08), shadows=False))
    return out


def _dress_sports(v, geo):
    w, h, l = v["size"]
    top = geo["bed_top"]
    out = [
        mesh("SpoilerWing", "box", DARK_METAL, (0, top + 0.45, -l / 2 + 0.25), (w * 0.95, 0.06, 0.4), rotation=[-6, 0, 0], material="metal"),
        mesh("Bonnet", "meshes/body.json", v["body"], (0, top - 0.02, l * 0.3), (w * 0.85, 0.12, l * 0.35), material="paint"),
    ]
    for side in (-1, 1):
        out.append(mesh("SpoilerPost", "box", DARK_METAL, (side * w * 0.35, top + 0.22, -l / 2 + 0.28), (0.06, 0.42, 0.1), shadows=False))
        out.append(mesh("RaceStripe", "box", [0.97, 0.97, 0.95], (side * 0.22, top + 0.005, 0), (0.18, 0.02, l * 0.97), shadows=False))
        out.append(mesh("SideSkirt", "box", DARK_METAL, (side * (w / 2 + 0.02), geo["chassis_y"] - v["size"][1] * 0.4, 0), (0.05, 0.1, l * 0.6), shadows=False))
        out.append(mesh("Exhaust", "cylinder", CHROME, (side * 0.3, geo["chassis_y"] - 0.12, -l / 2 - 0.05), (0.1, 0.1, 0.1), rotation=[90, 0, 0], material="metal", shadows=False))
    return out


def _dress_fire(v, geo):
    w, h, l = v["size"]
    top = geo["bed_top"]
    deck_y = top + v["deck_h"]
    deck_z = l * v["deck_z"]
    body_top = top + 0.95
    back = -l / 2
    front = geo["cabin_z"] - geo["cabin_len"] / 2 - 0.1
    zc = (front + back) / 2
    out = [
        # The equipment body with its lockers, the turntable and the ladder laid along the roof.
        mesh("Lockers", "meshes/body.json", v["body"], (0, top + 0.45, zc), (w * 0.98, 0.9, front - back), material="paint"),
        mesh("Turntable", "cylinder", DARK_METAL, (0, deck_y - 0.25, deck_z), (1.2, 0.1, 1.2), material="metal"),
        mesh("HoseReel", "cylinder", [0.85, 0.80, 0.20], (w * 0.3, body_top + 0.15, back + 0.6), (0.5, 0.12, 0.5), rotation=[0, 0, 90], material="paint", shadows=False),
        mesh("LightBar", "box", [2.6, 0.4, 0.4], (0.3, top + geo["cabin_h"] + 0.08, geo["cabin_z"]), (0.6, 0.12, 0.25), shadows=False),
        mesh("LightBar", "box", [0.4, 0.6, 2.6], (-0.3, top + geo["cabin_h"] + 0.08, geo["cabin_z"]), (0.6, 0.12, 0.25), shadows=False),
    ]
    ladder_len = l * 0.78
    lz = deck_z + ladder_len / 2 - 0.6
    ly = deck_y + 0.15
    for side in (-1, 1):
        out.append(mesh("LadderRail", "box", CHROME, (side * 0.42, ly, lz), (0.08, 0.12, ladder_len), rotation=[-5, 0, 0], material="metal"))
        out.append(mesh("LockerLine", "box", CHROME, (side * (w / 2 - 0.005), top + 0.45, zc), (0.02, 0.05, front - back - 0.2), shadows=False))
        out.append(mesh("DeckRail", "box", CHROME, (side * 0.8, deck_y + 0.45, deck_z), (0.05, 0.05, 1.6), material="metal", shadows=False))
    for k in range(12):
        z = lz - ladder_len / 2 + (k + 0.5) * ladder_len / 12
        out.append(mesh("Rung", "box", CHROME, (0, ly + (z - lz) * 0.087, z), (0.84, 0.04, 0.04), shadows=False))
    out.append(mesh("DeckRailBack", "box", CHROME, (0, deck_y + 0.45, deck_z - 0.8), (1.6, 0.05, 0.05), material="metal", shadows=False))
    return out


def _dress_tractor(v, geo):
    w, h, l = v["size"]
    top = geo["bed_top"]
    cz, cl, ch = geo["cabin_z"], geo["cabin_len"], geo["cabin_h"]
    wr = v["wheel_r"]
    rear_z = -(l / 2 - wr - 0.2)
    bonnet_z0 = cz + cl / 2  # from the cab's front to the nose
    out = [
        mesh("Bonnet", "meshes/body.json", v["body"], (0, top - 0.05, (bonnet_z0 + l / 2) / 2), (w * 0.7, 0.5, l / 2 - bonnet_z0), material="paint"),
        # The footplate the rider stands on behind the cab, with a rail to hold.
        mesh("Footplate", "box", [0.45, 0.45, 0.47], (0, top + 0.02, (cz - cl / 2 - l / 2) / 2), (w * 0.8, 0.05, cz - cl / 2 + l / 2), material="metal", shadows=False),
        mesh("FootplateRail", "box", CHROME, (0, top + 0.9, -l / 2 + 0.08), (w * 0.7, 0.05, 0.05), material="metal", shadows=False),
        mesh("Grille", "box", DARK_METAL, (0, top - 0.1, l / 2 + 0.01), (w * 0.55, 0.4, 0.04), material="metal", shadows=False),
        mesh("ExhaustStack", "cylinder", DARK_METAL, (w * 0.28, top + 0.7, l * 0.3), (0.1, 0.6, 0.1), material="metal"),
        mesh("Weights", "box", DARK_METAL, (0, geo["chassis_y"] - 0.1, l / 2 + 0.25), (w * 0.8, 0.35, 0.3), material="metal"),
        mesh("CabRoof", "box", [0.92, 0.90, 0.82], (0, top + ch + 0.05, cz), (w * 1.05, 0.08, cl * 1.1), material="paint"),
        mesh("Hitch", "box", DARK_METAL, (0, geo["chassis_y"], -l / 2 - 0.2), (0.3, 0.15, 0.4), material="metal"),
    ]
    for side in (-1, 1):
        out.append(mesh("Mudguard", "meshes/body.json", v["body"], (side * (w / 2 + 0.2), wr * 2 + 0.05, rear_z), (0.6, 0.12, wr * 2.1), material="paint"))
    return out


KIND_DRESS = dict(pickup=_dress_pickup, dump=_dress_dump, monster=_dress_monster, kart=_dress_kart, bus=_dress_bus,
                  sled=_dress_sled, sports=_dress_sports, fire=_dress_fire, tractor=_dress_tractor)


# ---------------------------------------------------------------------------------------------
# Levels: each theme gives the sky and sun (a LevelLook on the level's root), the ground and
# road, the walls' colour and the scenery beyond the walls.
#   sky: the camera's background; sun: colour, strength and direction (Euler degrees)
THEMES = {
    "yard": dict(sky=[0.50, 0.72, 0.97], sun=([1.0, 0.96, 0.86], 1.0, [50, -30, 0]), ground=[0.36, 0.62, 0.30],
                 ground_mat="grass", lane=[0.33, 0.33, 0.35], lane_mat="road", wall=[0.55, 0.45, 0.40]),
    "canyon": dict(sky=[0.95, 0.62, 0.35], sun=([1.0, 0.80, 0.55], 1.1, [35, 60, 0]), ground=[0.80, 0.55, 0.35],
                   ground_mat="plain", lane=[0.72, 0.48, 0.30], lane_mat="plain", wall=[0.62, 0.32, 0.22]),
    "factory": dict(sky=[0.03, 0.04, 0.10], sun=([0.55, 0.65, 1.0], 0.45, [65, 20, 0]), ground=[0.30, 0.31, 0.33],
                    ground_mat="plain", lane=[0.42, 0.42, 0.40], lane_mat="plain", wall=[0.35, 0.33, 0.32]),
    "stairs": dict(sky=[0.70, 0.80, 0.98], sun=([1.0, 0.95, 0.85], 1.05, [55, -60, 0]), ground=[0.40, 0.62, 0.32],
                   ground_mat="grass", lane=[0.88, 0.86, 0.82], lane_mat="plain", wall=[0.90, 0.88, 0.84]),
    "street": dict(sky=[0.80, 0.62, 0.55], sun=([1.0, 0.82, 0.65], 0.9, [30, -70, 0]), ground=[0.42, 0.42, 0.44],
                   ground_mat="plain", lane=[0.30, 0.30, 0.33], lane_mat="road", wall=[0.62, 0.62, 0.65]),
    "cliff": dict(sky=[0.35, 0.65, 1.0], sun=([1.0, 1.0, 0.95], 1.15, [60, 10, 0]), ground=[0.85, 0.78, 0.58],
                  ground_mat="plain", lane=[0.78, 0.72, 0.55], lane_mat="plain", wall=[0.50, 0.46, 0.42]),
    "barrels": dict(sky=[0.85, 0.80, 0.50], sun=([1.0, 0.90, 0.60], 1.0, [45, 30, 0]), ground=[0.50, 0.40, 0.30],
                    ground_mat="plain", lane=[0.45, 0.38, 0.30], lane_mat="plain", wall=[0.45, 0.45, 0.48]),
    "harbour": dict(sky=[0.75, 0.85, 0.95], sun=([0.90, 0.95, 1.0], 0.95, [20, 40, 0]), ground=[0.93, 0.95, 0.98],
                    ground_mat="plain", lane=[0.70, 0.85, 0.95], lane_mat="glass", wall=[0.30, 0.40, 0.55]),
    "arena": dict(sky=[0.55, 0.30, 0.55], sun=([1.0, 0.60, 0.40], 1.0, [18, -20, 0]), ground=[0.30, 0.26, 0.24],
                  ground_mat="plain", lane=[0.62, 0.45, 0.30], lane_mat="plain", wall=[0.85, 0.20, 0.25]),
}


def level_look(theme):
    """The LevelLook component of a level's root."""
    t = THEMES[theme]
    colour, intensity, rotation = t["sun"]
    return dict(type="LevelLook", sky=t["sky"], sunColor=colour, sunIntensity=intensity, sunRotation=rotation)


def dress_level(objs, track_len, width, centre_z, theme):
    t = THEMES[theme]
    for o in objs:
        r = _renderer(o) if o.get("components") else None
        if not r:
            continue
        name = o.get("name", "")
        if name == "Ground":
            r["material"] = t["ground_mat"]
            r["color"] = t["ground"]
        elif name == "Lane":
            r["material"] = t["lane_mat"]
            r["color"] = t["lane"]
        elif name.startswith("Ramp") or name == "Kicker":
            r["material"] = "stripes"
    objs.extend(SCENERY[theme](track_len, width, centre_z))


def _span(track_len, centre_z):
    return centre_z - track_len / 2, centre_z + track_len / 2


def glow(colour, k=2.6):
    """A colour bright enough to read as lit at night (the shader multiplies by the light)."""
    return [c * k for c in colour[:3]] + list(colour[3:])


def canyon_scenery(track_len, width, centre_z):
    z0, z1 = _span(track_len, centre_z)
    out = []
    rock = [[0.70, 0.34, 0.22], [0.78, 0.42, 0.26], [0.62, 0.30, 0.20]]
    k = 0
    z = z0 + 8
    while z < z1 + 40:
        for side in (-1, 1):
            hgt = 14 + 8 * (0.5 + 0.5 * math.sin(k * 2.3))
            x = side * (width / 2 + 7 + 3 * abs(math.sin(k * 1.7)))
            # Sheer walls of layered rock: a rounded block per stretch, with darker strata.
            out.append(mesh("CanyonWall", "meshes/body.json", rock[k % 3], (x + side * 2, hgt / 2, z), (12, hgt, 14), shadows=False))
            for band in range(1, 4):
                out.append(mesh("RockBand", "box", [c * 0.78 for c in rock[(k + 1) % 3]], (x - side * 4.05, hgt * band / 4.2, z),
                                (0.3, 0.9, 13), shadows=False))
            k += 1
        z += 13
    for i, (x, z) in enumerate([(-16, 20), (17, 48), (-18, 80), (16, 110)]):
        out.append(cactus(x * 0.8, z, i))
    for i, (x, s) in enumerate([(-50, 30), (0, 40), (55, 34)]):
        out.append(mesh("Mesa", "box", [0.72, 0.38, 0.25], (x, s * 0.4, z1 + 80 + i * 10), (s * 1.6, s * 0.8, s), shadows=False))
    return out


def cactus(x, z, k):
    green = [0.25, 0.55, 0.30]
    return dict(name="Cactus", position=[x, 0, z], children=[
        mesh("CactusTrunk", "capsule", green, (0, 1.5, 0), (0.6, 1.5, 0.6), shadows=False),
        mesh("CactusArm", "capsule", green, (0.55, 1.9, 0), (0.35, 0.5, 0.35), shadows=False),
        mesh("CactusArm", "capsule", green, (-0.5, 1.4, 0), (0.3, 0.4, 0.3), shadows=False)])


def factory_scenery(track_len, width, centre_z):
    """A shed at night: dark walls with lit windows, girders across the roof with hanging lamps
    whose pools of light lie on the floor, tanks and shelves along the walls."""
    z0, z1 = _span(track_len, centre_z)
    out = []
    shed = [0.20, 0.21, 0.24]
    for side in (-1, 1):
        x = side * (width / 2 + 4)
        out.append(mesh("ShedWall", "box", shed, (x, 6, centre_z), (1, 12, track_len), shadows=False))
        z = z0 + 4
        while z < z1:
            out.append(mesh("ShedWindow", "box", glow([0.95, 0.75, 0.35], 1.8), (x - side * 0.52, 8.5, z), (0.05, 1.6, 3.5), shadows=False))
            z += 9
        z = z0 + 8
        k = 0
        while z < z1 - 5:
            if k % 2 == 0:
                out.append(mesh("Tank", "cylinder", [0.45, 0.50, 0.55], (side * (width / 2 + 2.3), 2.2, z), (2.4, 2.2, 2.4), material="metal", shadows=False))
            else:
                out.append(mesh("Shelf", "box", [0.55, 0.35, 0.15], (side * (width / 2 + 2), 1.8, z), (1.6, 3.6, 6), shadows=False))
                out.append(mesh("ShelfBoxes", "box", [0.75, 0.55, 0.30], (side * (width / 2 + 2), 2.6, z), (1.4, 0.8, 5.4), shadows=False))
            z += 10
            k += 1
        out.append(mesh("Pipe", "cylinder", [0.6, 0.35, 0.2], (side * (width / 2 + 3.2), 5.0, centre_z), (0.5, track_len / 2, 0.5), rotation=[90, 0, 0], material="metal", shadows=False))
    z = z0 + 6
    while z < z1:
        out.append(mesh("Girder", "box", [0.55, 0.20, 0.12], (0, 11, z), (width + 9, 0.5, 0.5), shadows=False))
        for x in (-6, 6):
            out.append(mesh("LampCable", "box", [0.1, 0.1, 0.1], (x, 10, z), (0.04, 2, 0.04), shadows=False))
            out.append(mesh("LampTube", "box", glow([1.0, 0.92, 0.65], 4), (x, 9.0, z), (0.5, 0.25, 3.0), shadows=False))
            out.append(mesh("LightPool", "cylinder", glow([1.0, 0.68, 0.28, 0.35], 2.6), (x, 0.03, z), (7, 0.005, 7), shadows=False))
        z += 14
    for x in (-width / 2 + 1.2, width / 2 - 1.2):
        out.append(mesh("SafetyLine", "box", [0.95, 0.80, 0.15], (x, 0.02, centre_z), (0.25, 0.01, track_len), shadows=False))
    out.append(mesh("ShedEnd", "box", shed, (0, 6, z1 + 4), (width + 9, 12, 1), shadows=False))
    out.append(mesh("ExitSign", "box", glow([0.2, 1.0, 0.3], 2.5), (0, 5, z1 + 3.4), (3, 0.8, 0.1), shadows=False))
    return out


def stairs_scenery(track_len, width, centre_z):
    """A palace garden: white columns along the terrace and steps, statues, hedges and a facade."""
    z0, z1 = _span(track_len, centre_z)
    out = []
    marble = [0.92, 0.90, 0.86]
    z = z0 + 2
    k = 0
    while z < z1:
        for side in (-1, 1):
            x = side * (width / 2 + 3)
            out.append(mesh("Column", "cylinder", marble, (x, 6, z), (1.0, 6, 1.0), shadows=False))
            out.append(mesh("Capital", "box", marble, (x, 12.2, z), (1.6, 0.5, 1.6), shadows=False))
            if k % 2 == 1:
                out.append(mesh("Hedge", "meshes/blob.json", [0.20, 0.45, 0.22], (x + side * 3, 1.0, z + 4), (3, 2, 5), shadows=False))
                out.append(mesh("Plinth", "box", marble, (x + side * 3, 1.0, z - 2), (1.2, 2, 1.2), shadows=False))
                out.append(mesh("Statue", "capsule", [0.75, 0.78, 0.72], (x + side * 3, 3.0, z - 2), (0.6, 1.0, 0.6), shadows=False))
                out.append(mesh("StatueHead", "sphere", [0.75, 0.78, 0.72], (x + side * 3, 4.3, z - 2), (0.5, 0.5, 0.5), shadows=False))
        out.append(mesh("Architrave", "box", marble, (-(width / 2 + 3), 12.7, z + 5), (1.4, 0.5, 11), shadows=False))
        out.append(mesh("Architrave", "box", marble, ((width / 2 + 3), 12.7, z + 5), (1.4, 0.5, 11), shadows=False))
        z += 10
        k += 1
    out.append(mesh("Palace", "box", [0.95, 0.92, 0.85], (0, 10, z1 + 25), (80, 20, 10), shadows=False))
    out.append(mesh("PalaceRoof", "meshes/cone.json", [0.55, 0.65, 0.75], (0, 24, z1 + 25), (30, 8, 8), shadows=False))
    for x in range(-35, 40, 7):
        out.append(mesh("PalaceWindow", "box", [0.35, 0.45, 0.6], (x, 10, z1 + 19.9), (3, 6, 0.1), shadows=False))
    return out


def street_scenery(track_len, width, centre_z):
    """Shops and blocks of flats along both pavements, their windows catching the evening sun,
    crossings and traffic lights."""
    z0, z1 = _span(track_len, centre_z)
    out = []
    facade = [[0.75, 0.55, 0.45], [0.60, 0.62, 0.70], [0.85, 0.78, 0.62], [0.55, 0.45, 0.42], [0.70, 0.72, 0.65]]
    k = 0
    z = z0
    while z < z1 + 20:
        for side in (-1, 1):
            hgt = 10 + 12 * (0.5 + 0.5 * math.sin(k * 2.7))
            depth = 10
            x = side * (width / 2 + 4 + depth / 2)
            out.append(mesh("Building", "box", facade[k % len(facade)], (x, hgt / 2, z + 6), (depth, hgt, 11.5), shadows=False))
            fx = x - side * (depth / 2 + 0.05)
            floors = int(hgt // 3.2)
            for f in range(1, floors):
                out.append(mesh("WindowRow", "box", [0.95, 0.85, 0.55] if (f + k) % 3 == 0 else [0.30, 0.38, 0.48],
                                (fx, f * 3.2 + 0.6, z + 6), (0.06, 1.3, 9.5), shadows=False))
            out.append(mesh("ShopSign", "box", glow(facade[(k + 2) % len(facade)], 1.4), (fx, 2.6, z + 6), (0.1, 0.8, 6), shadows=False))
            k += 1
        z += 12
    for zc in (35, 85):
        for i in range(-5, 6):
            out.append(mesh("Crossing", "box", [0.95, 0.95, 0.92], (i * 1.8, 0.015, zc), (0.9, 0.01, 3.5), shadows=False))
        for side in (-1, 1):
            out.append(mesh("SignalPole", "cylinder", [0.2, 0.2, 0.22], (side * (width / 2 - 2.2), 2, zc - 2.5), (0.2, 2, 0.2), shadows=False))
            out.append(mesh("SignalBox", "box", [0.1, 0.1, 0.1], (side * (width / 2 - 2.2), 4.4, zc - 2.5), (0.4, 1.1, 0.4), shadows=False))
            out.append(mesh("SignalRed", "sphere", glow([1.0, 0.15, 0.1], 2.5), (side * (width / 2 - 2.2), 4.75, zc - 2.75), (0.25, 0.25, 0.1), shadows=False))
    return out


def cliff_scenery(track_len, width, centre_z):
    """A clifftop over a beach: the sea on both sides and ahead, the cliff's rock face below the
    run-up, a lighthouse on the far headland."""
    z0, z1 = _span(track_len, centre_z)
    out = []
    sea = [0.10, 0.40, 0.65]
    for side in (-1, 1):
        out.append(mesh("Sea", "box", sea, (side * (width / 2 + 60), 0.05, centre_z + 150), (100, 0.02, track_len + 300), material="glass", shadows=False))
    out.append(mesh("Sea", "box", sea, (0, 0.05, z1 + 100), (width + 20, 0.02, 120), material="glass", shadows=False))
    for side in (-1, 1):
        for z in range(int(z0) + 5, int(z1) + 10, 9):
            out.append(mesh("Dune", "meshes/blob.json", [0.88, 0.80, 0.60], (side * (width / 2 + 5), 0.3, z), (6, 1.5, 9), shadows=False))
    out.append(mesh("CliffFace", "meshes/blob.json", [0.50, 0.44, 0.38], (0, 4, 24.5), (width + 16, 9, 4), shadows=False))
    for side in (-1, 1):
        out.append(mesh("Headland", "meshes/blob.json", [0.55, 0.48, 0.40], (side * (width / 2 + 10), 3, 3), (14, 14, 48), shadows=False))
    out.append(mesh("Lighthouse", "cylinder", [0.95, 0.95, 0.95], (30, 9, z1 + 60), (3, 9, 3), shadows=False))
    out.append(mesh("LighthouseBand", "cylinder", [0.85, 0.15, 0.12], (30, 12, z1 + 60), (3.05, 1.5, 3.05), shadows=False))
    out.append(mesh("LighthouseLamp", "sphere", glow([1.0, 0.95, 0.7], 2), (30, 19, z1 + 60), (2.2, 2.2, 2.2), shadows=False))
    for i, x in enumerate([-20, 8, 14]):
        out.append(mesh("Gull", "box", [0.98, 0.98, 0.98], (x, 14 + i * 3, 40 + i * 15), (1.2, 0.08, 0.3), rotation=[0, 20 * i, 10], shadows=False))
    return out


def barrels_scenery(track_len, width, centre_z):
    """A chemical yard: chain-link fences, stacks of drums, big storage tanks and warning boards."""
    z0, z1 = _span(track_len, centre_z)
    out = []
    drum = [[0.85, 0.12, 0.10], [0.15, 0.35, 0.75], [0.95, 0.70, 0.10], [0.25, 0.55, 0.25]]
    for side in (-1, 1):
        x = side * (width / 2 + 2.5)
        out.append(mesh("Fence", "box", [0.70, 0.72, 0.75, 0.45], (x, 2, centre_z), (0.05, 4, track_len), shadows=False))
        for z in range(int(z0), int(z1) + 1, 6):
            out.append(mesh("FencePost", "cylinder", [0.55, 0.56, 0.58], (x, 2, z), (0.12, 2, 0.12), shadows=False))
        k = 0
        for z in range(int(z0) + 6, int(z1), 7):
            for row in range(3):
                for col in range(3 - row):
                    out.append(mesh("Drum", "cylinder", drum[(k + col) % 4], (side * (width / 2 + 5 + col * 1.0 + row * 0.5), 0.6 + row * 1.2, z), (0.9, 0.6, 0.9), shadows=False))
            k += 1
        for i, z in enumerate(range(int(z0) + 15, int(z1), 30)):
            out.append(mesh("StorageTank", "cylinder", [0.85, 0.86, 0.88], (side * (width / 2 + 18), 6, z), (12, 6, 12), material="metal", shadows=False))
            out.append(mesh("TankStripe", "cylinder", [0.90, 0.60, 0.10], (side * (width / 2 + 18), 9.5, z), (12.1, 0.5, 12.1), shadows=False))
    for z in (20, 60):
        out.append(mesh("WarningBoard", "box", [0.98, 0.80, 0.10], (-(width / 2 + 1.5), 2.5, z), (0.1, 1.5, 2.0), shadows=False))
        out.append(mesh("WarningMark", "box", [0.1, 0.1, 0.1], (-(width / 2 + 1.45), 2.5, z), (0.1, 0.9, 0.25), rotation=[45, 0, 0], shadows=False))
    out.append(mesh("Chimney", "cylinder", [0.55, 0.45, 0.40], (-30, 18, z1 + 50), (4, 18, 4), shadows=False))
    out.append(mesh("Smoke", "meshes/blob.json", [0.75, 0.72, 0.60, 0.6], (-27, 38, z1 + 50), (14, 8, 10), shadows=False))
    return out


def harbour_scenery(track_len, width, centre_z):
    """A frozen harbour: stacks of shipping containers, two quay cranes, snow banks and the
    frozen sea with a ship locked in the ice."""
    z0, z1 = _span(track_len, centre_z)
    out = []
    boxes = [[0.80, 0.20, 0.15], [0.15, 0.40, 0.70], [0.90, 0.60, 0.10], [0.20, 0.55, 0.35], [0.55, 0.55, 0.58]]
    k = 0
    for side in (-1, 1):
        for z in range(int(z0) + 2, int(z1), 7):
            for level in range(1 + (k % 3)):
                out.append(mesh("Container", "box", boxes[(k + level) % 5], (side * (width / 2 + 5), 1.3 + level * 2.6, z), (2.5, 2.6, 6.1), shadows=False))
                out.append(mesh("ContainerRib", "box", [c * 0.8 for c in boxes[(k + level) % 5]], (side * (width / 2 + 3.74), 1.3 + level * 2.6, z), (0.03, 2.4, 5.6), shadows=False))
            k += 1
        out.append(mesh("SnowBank", "meshes/blob.json", [0.97, 0.98, 1.0], (side * (width / 2 + 1.8), 0.2, centre_z), (2.5, 1.0, track_len), shadows=False))
    for x, z in ((-22, 40), (24, 85)):
        for dx in (-3, 3):
            out.append(mesh("CraneLeg", "box", [0.90, 0.35, 0.10], (x + dx, 12, z), (0.8, 24, 0.8), shadows=False))
        out.append(mesh("CraneBoom", "box", [0.90, 0.35, 0.10], (x - 0.4 * x / abs(x) * 10, 24, z), (30, 1.2, 1.2), shadows=False))
        out.append(mesh("CraneCab", "box", [0.95, 0.95, 0.9], (x, 22.5, z), (4, 2, 3), shadows=False))
    out.append(mesh("IceSea", "box", [0.80, 0.90, 0.98], (0, 0.04, z1 + 90), (300, 0.02, 120), material="glass", shadows=False))
    out.append(mesh("ShipHull", "meshes/body.json", [0.20, 0.22, 0.28], (20, 3, z1 + 70), (12, 6, 50), shadows=False))
    out.append(mesh("ShipBridge", "box", [0.95, 0.95, 0.95], (20, 8.5, z1 + 55), (9, 5, 6), shadows=False))
    return out


def arena_scenery(track_len, width, centre_z):
    """A stunt arena at sunset: stands packed with a crowd on both sides, floodlight towers and
    banners."""
    z0, z1 = _span(track_len, centre_z)
    out = []
    crowd = [[0.90, 0.25, 0.20], [0.20, 0.45, 0.90], [0.95, 0.85, 0.25], [0.95, 0.95, 0.95], [0.30, 0.75, 0.35]]
    for side in (-1, 1):
        for row in range(4):
            x = side * (width / 2 + 3 + row * 2)
            out.append(mesh("Stand", "box", [0.45, 0.45, 0.50], (x, 0.75 + row * 1.5, centre_z), (2, 1.5 + row * 3.0, track_len), shadows=False))
            # One row of fans per shirt colour, interleaved 1.6 m apart (meshes/crowd.json: 17
            # fans 8 m apart, in metres).
            for k in range(5):
                z = centre_z + (k - 2) * 1.6 + (row % 2) * 0.8
                out.append(mesh("Fans", "meshes/crowd.json", crowd[(k + row * 3) % 5], (x, 1.5 + row * 3.0, z), (1, 1, 1), shadows=False))
        for z in (z0 + 15, centre_z, z1 - 15):
            tx = side * (width / 2 + 13)
            out.append(mesh("FloodTower", "box", [0.35, 0.35, 0.38], (tx, 11, z), (0.6, 22, 0.6), shadows=False))
            out.append(mesh("FloodLight", "box", glow([1.0, 0.97, 0.85], 3), (tx - side * 0.5, 22, z), (0.3, 2, 4), shadows=False))
        for i, z in enumerate(range(int(z0) + 10, int(z1), 20)):
            out.append(mesh("Banner", "box", [[0.95, 0.80, 0.15], [0.20, 0.45, 0.90], [0.90, 0.20, 0.25]][i % 3],
                            (side * (width / 2 + 1.2), 2.2, z), (0.05, 1.0, 8), shadows=False))
    out.append(mesh("Scoreboard", "box", [0.1, 0.1, 0.12], (0, 12, z1 + 8), (16, 7, 0.6), shadows=False))
    out.append(mesh("ScoreboardFace", "box", glow([0.95, 0.55, 0.15], 2.2), (0, 12, z1 + 7.6), (14, 5, 0.1), shadows=False))
    return out


def yard_scenery(track_len, width, centre_z):
    return roadside(track_len, width, centre_z)


SCENERY = dict(yard=yard_scenery, canyon=canyon_scenery, factory=factory_scenery, stairs=stairs_scenery,
               street=street_scenery, cliff=cliff_scenery, barrels=barrels_scenery, harbour=harbour_scenery,
               arena=arena_scenery)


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
