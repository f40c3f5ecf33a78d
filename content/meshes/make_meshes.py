#!/usr/bin/env python3
"""Writes the game's shaped meshes (vehicle bodies, cabs, tyres, rims, shoes, trees) as mesh files.

Every mesh is made here from a formula, unit sized and centred like the primitives, so a
template scales it to its part. Normals are left to the loader (smooth), except where a shape
wants a crease. Run `python3 content/meshes/make_meshes.py`; the JSON files are committed output.
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def sgnpow(v, e):
    return math.copysign(abs(v) ** e, v)


def grid_mesh(point, nu, nv, close_u=True):
    """A (u, v) grid of points, u around, v from one pole to the other, wound outward."""
    verts, tris = [], []
    cols = nu if close_u else nu + 1
    for j in range(nv + 1):
        for i in range(cols):
            verts.append(point(i / nu, j / nv))
    for j in range(nv):
        for i in range(nu):
            a = j * cols + i
            b = j * cols + (i + 1) % cols if close_u else j * cols + i + 1
            c = (j + 1) * cols + i
            d = (j + 1) * cols + (i + 1) % cols if close_u else (j + 1) * cols + i + 1
            tris += [(a, b, c), (b, d, c)]
    return verts, tris


def orient(verts, tris, centre=lambda m: (0, 0, 0)):
    """Winds each triangle so that cross(b - a, c - a) points away from the centre (a function of
    the triangle's middle: the origin, or the nearest point of a ring's centre line)."""
    out = []
    for a, b, c in tris:
        pa, pb, pc = verts[a], verts[b], verts[c]
        u = [pb[k] - pa[k] for k in range(3)]
        w = [pc[k] - pa[k] for k in range(3)]
        n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]]
        if sum(n[k] * n[k] for k in range(3)) < 1e-14:
            continue  # a pole's sliver
        mid = [(pa[k] + pb[k] + pc[k]) / 3 for k in range(3)]
        o = centre(mid)
        m = [mid[k] - o[k] for k in range(3)]
        out.append((a, b, c) if sum(n[k] * m[k] for k in range(3)) >= 0 else (a, c, b))
    return out


def superellipsoid(p, size=(1, 1, 1), nu=28, nv=14, warp=None):
    """|x|^p + |y|^p + |z|^p = 1 scaled to `size`: p 2 is a ball, a large p a box with round edges."""
    e = 2.0 / p

    def point(u, v):
        th = u * 2 * math.pi
        ph = (v - 0.5) * math.pi
        x = sgnpow(math.cos(ph), e) * sgnpow(math.cos(th), e) * 0.5 * size[0]
        y = sgnpow(math.sin(ph), e) * 0.5 * size[1]
        z = sgnpow(math.cos(ph), e) * sgnpow(math.sin(th), e) * 0.5 * size[2]
        return warp(x, y, z) if warp else (x, y, z)
    return grid_mesh(point, nu, nv)


def revolve(profile, nu=28):
    """A solid of revolution about Y from a profile of (radius, y) points, bottom to top."""
    nv = len(profile) - 1

    def point(u, v):
        r, y = profile[round(v * nv)]
        th = u * 2 * math.pi
        return (r * math.cos(th), y, r * math.sin(th))
    return grid_mesh(point, nu, nv)


def rounded_disc(p, nprof=10, scallop=0, lobes=5, nu=20):
    """A disc of diameter 1 and height 1 along Y whose rim is a superellipse of exponent p."""
    prof = []
    for k in range(nprof + 1):
        ph = (k / nprof - 0.5) * math.pi
        prof.append((0.5 * sgnpow(math.cos(ph), 2 / p), 0.5 * sgnpow(math.sin(ph), 2 / p)))
    if not scallop:
        return revolve(prof, nu)

    def point(u, v):
        r, y = prof[round(v * nprof)]
        th = u * 2 * math.pi
        r *= 1 - scallop * (0.5 - 0.5 * math.cos(lobes * th))
        return (r * math.cos(th), y, r * math.sin(th))
    return grid_mesh(point, 30, nprof)


def cone(n=12):
    verts = [(0, 0.5, 0), (0, -0.5, 0)] + [(0.5 * math.cos(2 * math.pi * i / n), -0.5, 0.5 * math.sin(2 * math.pi * i / n)) for i in range(n)]
    tris = []
    for i in range(n):
        a, b = 2 + i, 2 + (i + 1) % n
        tris += [(0, a, b), (1, b, a)]
    return verts, tris


def torus(tube=0.12, nu=32, nv=8):
    """A ring of outer diameter 1 lying in XZ, its tube `tube` thick (unit-sized like the rest)."""
    major = 0.5 - tube / 2

    def point(u, v):
        th, ph = u * 2 * math.pi, v * 2 * math.pi
        r = major + tube / 2 * math.cos(ph)
        return (r * math.cos(th), tube / 2 * math.sin(ph), r * math.sin(th))
    verts, tris = grid_mesh(point, nu, nv)
    # The grid's last row meets its first: fold it back so the tube closes.
    n = nu * (nv + 1)
    remap = {i: i - nu * nv for i in range(nu * nv, n)}
    return verts, [tuple(remap.get(i, i) for i in t) for t in tris]


def crowd(count=17, spacing=8.0):
    """A row of `count` seated fans `spacing` metres apart along Z, each a body and a head, in
    metres (laid as it is, not scaled): one draw for a whole row of one shirt colour."""
    verts, tris = [], []
    for i in range(count):
        z = (i - (count - 1) / 2) * spacing
        for size, y in (((0.5, 0.8, 0.45), 0.4), ((0.3, 0.3, 0.3), 0.95)):
            v, t = superellipsoid(2.5, size, nu=8, nv=5)
            v = [(x, y + vy, z + vz) for x, vy, vz in v]
            t = orient(v, t, lambda m, c=(0, y, z): c)
            base = len(verts)
            verts += v
            tris += [(a + base, b + base, c + base) for a, b, c in t]
    return verts, tris


def cab_warp(x, y, z):
    # The windscreen leans back: the top of the front face moves toward the rear.
    t = y + 0.5  # 0 at the bottom, 1 at the top
    if z > 0:
        z = z - 0.28 * t * t * (z / 0.5)
    return (x * (1 - 0.08 * t), y, z)


def ring_centre(major):
    def centre(m):
        d = math.hypot(m[0], m[2]) or 1
        return (m[0] / d * major, 0, m[2] / d * major)
    return centre


def write(name, mesh, centre=lambda m: (0, 0, 0)):
    """Writes a mesh, wound outward from `centre` (None: the mesh is wound already)."""
    verts, tris = mesh
    if centre:
        tris = orient(verts, tris, centre)
    data = {"vertices": [[round(c, 4) for c in v] for v in verts], "triangles": [i for t in tris for i in t]}
    with open(os.path.join(HERE, name + ".json"), "w") as f:
        json.dump(data, f, separators=(",", ":"))
        f.write("\n")


def main():
    # As few triangles as the shapes allow: every one is shaded twice (shadow map and view).
    write("body", superellipsoid(10, nu=24, nv=8))
    write("cab", superellipsoid(8, nu=24, nv=8, warp=cab_warp))
    write("tyre", rounded_disc(3.2, nprof=6))
    write("rim", rounded_disc(6, nprof=4, scallop=0.28, lobes=5))
    write("shoe", superellipsoid(3.5, nu=16, nv=8))
    write("cone", cone())
    write("blob", superellipsoid(2.4, nu=16, nv=10))
    write("ring", torus(), ring_centre(0.5 - 0.12 / 2))
    write("crowd", crowd(), None)


if __name__ == "__main__":
    main()
