#!/usr/bin/env python3
"""Draws the home-screen icons of the web build (web/page/icon-192.png and icon-512.png).

A truck on a slope under a sky, with a rider flying off it: drawn from shapes at 4x and averaged
down, so the edges are smooth. Run again after changing the picture; the PNGs are committed.
"""
import math
import os
import struct
import zlib

SKY_TOP, SKY_LOW = (0x2a, 0x6f, 0xb0), (0x9f, 0xd3, 0xf0)
GROUND = (0x3b, 0x8a, 0x3c)
TRUCK, CAB, WINDOW, WHEEL = (0xe0, 0x4b, 0x2f), (0xc4, 0x36, 0x22), (0xcf, 0xe8, 0xf7), (0x26, 0x26, 0x2b)
RIDER = (0xf5, 0xc2, 0x3e)


def shade(x, y):
    """Colour of the point (x, y) in the unit square, y down."""
    ground_y = 0.78 - 0.18 * x
    if y > ground_y:
        return GROUND
    # The truck: body and cab sit on the slope (tilted with it).
    angle = math.atan(0.18)
    cx, cy = 0.42, ground_y - 0.02
    u = (x - cx) * math.cos(angle) - (y - (0.78 - 0.18 * cx) + 0.02) * math.sin(angle)
    v = (x - cx) * math.sin(angle) + (y - (0.78 - 0.18 * cx) + 0.02) * math.cos(angle)
    for wx in (-0.17, 0.13):
        if (u - wx) ** 2 + (v + 0.04) ** 2 < 0.065 ** 2:
            return WHEEL
    if -0.26 < u < 0.06 and -0.2 < v < -0.07:
        return TRUCK
    if 0.06 <= u < 0.24 and -0.27 < v < -0.07:
        if 0.1 < u < 0.2 and -0.24 < v < -0.16:
            return WINDOW
        return CAB
    # The rider: a head and a body thrown up and back.
    if (x - 0.3) ** 2 + (y - 0.2) ** 2 < 0.055 ** 2:
        return RIDER
    for (ax, ay), (bx, by), r in (((0.3, 0.25), (0.22, 0.42), 0.04), ((0.26, 0.3), (0.12, 0.24), 0.025),
                                  ((0.26, 0.3), (0.4, 0.16), 0.025), ((0.22, 0.42), (0.1, 0.5), 0.028),
                                  ((0.22, 0.42), (0.3, 0.55), 0.028)):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        if (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 < r * r:
            return RIDER
    k = y / max(ground_y, 1e-6)
    return tuple(int(a + (b - a) * k) for a, b in zip(SKY_TOP, SKY_LOW))


def draw(size, ss=4):
    rows = []
    n = size * ss
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0]
            for sy in range(ss):
                for sx in range(ss):
                    c = shade((px * ss + sx + 0.5) / n, (py * ss + sy + 0.5) / n)
                    acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]
            row += bytes(v // (ss * ss) for v in acc)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page")
    for size in (192, 512):
        with open(os.path.join(here, f"icon-{size}.png"), "wb") as f:
            f.write(png(size, draw(size, 4 if size < 300 else 2)))
        print(f"icon-{size}.png")
