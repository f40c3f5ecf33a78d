#!/usr/bin/env python3
"""Draws the game's interface pictures from code: the button face, icons, the tutorial hand, the
start menu's pictures and the splash title. Shapes are signed-distance functions blended with a
one-pixel smooth edge, written as RGBA PNG with zlib only. Run
`python3 content/pictures/make_pictures.py`; the PNG files under ui/ and art/ are committed output.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, w, h, rgba):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += rgba[y * w * 4:(y + 1) * w * 4]

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


# ---- distance functions, in pixels (negative inside) ----
def d_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def d_rrect(cx, cy, hw, hh, r):
    def f(x, y):
        qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return f


def d_poly(pts):
    def f(x, y):
        d = float("inf")
        inside = False
        n = len(pts)
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            d = min(d, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (ey or 1e-9):
                inside = not inside
        return -d if inside else d
    return f


def d_ring(cx, cy, r, thick, a0=None, a1=None):
    def f(x, y):
        d = abs(math.hypot(x - cx, y - cy) - r) - thick / 2
        if a0 is not None:
            a = math.atan2(y - cy, x - cx) % (2 * math.pi)
            if not (a0 <= a <= a1):
                # Outside the arc: distance to the nearer end cap.
                ends = [(cx + r * math.cos(e), cy + r * math.sin(e)) for e in (a0, a1)]
                d = min(math.hypot(x - ex, y - ey) for ex, ey in ends) - thick / 2
        return d
    return f


def d_union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def d_sub(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def fill(self, dist, colour, box=None, soft=1.0):
        """Blends `colour` (r, g, b, a in 0..1, or a function of x, y) where `dist` < 0."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = dist(x + 0.5, y + 0.5)
                if d >= soft:
                    continue
                cov = 1.0 if d <= -soft else 0.5 - d / (2 * soft)
                c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                a = c[3] * cov
                p = self.px[y * self.w + x]
                out_a = a + p[3] * (1 - a)
                if out_a > 0:
                    for k in range(3):
                        p[k] = (c[k] * a + p[k] * p[3] * (1 - a)) / out_a
                p[3] = out_a

    def clip(self, dist):
        """Clears every pixel outside `dist` (keeps the edge's soft coverage)."""
        for y in range(self.h):
            for x in range(self.w):
                d = dist(x + 0.5, y + 0.5)
                if d > -1.0:
                    self.px[y * self.w + x][3] *= max(0.0, min(1.0, 0.5 - d / 2))

    def save(self, rel):
        data = bytearray()
        for p in self.px:
            data += bytes(int(max(0, min(1, v)) * 255 + 0.5) for v in p)
        write_png(os.path.join(HERE, rel), self.w, self.h, data)


WHITE = (1, 1, 1, 1)


def vgrad(top, bottom, h):
    return lambda x, y: tuple(top[k] + (bottom[k] - top[k]) * (y / h) for k in range(4))


# ---- interface pictures ----
def button():
    # White, so the Image colour tints it: a light top, a darker lip at the bottom, round corners.
    w, h, r = 256, 96, 26
    c = Canvas(w, h)
    c.fill(d_rrect(w / 2, h / 2, w / 2 - 1, h / 2 - 1, r), vgrad((0.78, 0.78, 0.78, 1), (0.62, 0.62, 0.62, 1), h))
    c.fill(d_rrect(w / 2, h / 2 - 4, w / 2 - 5, h / 2 - 8, r - 4), vgrad((1, 1, 1, 1), (0.9, 0.9, 0.9, 1), h))
    c.fill(d_rrect(w / 2, h * 0.26, w / 2 - 14, h * 0.13, 12), (1, 1, 1, 0.35))
    c.save("ui/button.png")


def panel():
    w, h, r = 192, 192, 30
    c = Canvas(w, h)
    c.fill(d_rrect(w / 2, h / 2, w / 2 - 1, h / 2 - 1, r), (1, 1, 1, 1))
    c.fill(d_rrect(w / 2, h / 2, w / 2 - 7, h / 2 - 7, r - 6), (0.86, 0.86, 0.88, 1))
    c.save("ui/panel.png")


def icon(name, shapes, size=128):
    c = Canvas(size, size)
    for dist, colour in shapes:
        c.fill(dist, colour)
    c.save("ui/" + name + ".png")


def speaker_shapes(s, on):
    body = d_poly([(s * 0.16, s * 0.38), (s * 0.34, s * 0.38), (s * 0.56, s * 0.18), (s * 0.56, s * 0.82), (s * 0.34, s * 0.62), (s * 0.16, s * 0.62)])
    shapes = [(body, WHITE)]
    if on:
        shapes.append((d_ring(s * 0.56, s * 0.5, s * 0.16, s * 0.07, math.radians(-50) % (2 * math.pi), 2 * math.pi), WHITE))
        shapes.append((d_ring(s * 0.56, s * 0.5, s * 0.16, s * 0.07, 0, math.radians(50)), WHITE))
        shapes.append((d_ring(s * 0.56, s * 0.5, s * 0.3, s * 0.07, math.radians(-50) % (2 * math.pi), 2 * math.pi), WHITE))
        shapes.append((d_ring(s * 0.56, s * 0.5, s * 0.3, s * 0.07, 0, math.radians(50)), WHITE))
    else:
        def line(ax, ay, bx, by, t):
            return d_poly([(ax - t, ay), (ax, ay - t), (bx + t, by), (bx, by + t)])
        shapes.append((line(s * 0.66, s * 0.36, s * 0.9, s * 0.64, s * 0.05), (1, 0.35, 0.3, 1)))
        shapes.append((line(s * 0.66, s * 0.64, s * 0.9, s * 0.36, s * 0.05), (1, 0.35, 0.3, 1)))
    return shapes


def gear_shapes(s):
    teeth = []
    for i in range(8):
        a = i * math.pi / 4
        cx, cy = s / 2 + math.cos(a) * s * 0.34, s / 2 + math.sin(a) * s * 0.34
        ca, sa = math.cos(a), math.sin(a)
        hw, hh = s * 0.08, s * 0.07
        teeth.append(d_poly([(cx + ca * hw - sa * hh, cy + sa * hw + ca * hh), (cx - ca * hw - sa * hh, cy - sa * hw + ca * hh),
                             (cx - ca * hw + sa * hh, cy - sa * hw - ca * hh), (cx + ca * hw + sa * hh, cy + sa * hw - ca * hh)]))
    wheel = d_sub(d_union(d_circle(s / 2, s / 2, s * 0.3), *teeth), d_circle(s / 2, s / 2, s * 0.12))
    return [(wheel, WHITE)]


def camera_shapes(s):
    body = d_rrect(s * 0.5, s * 0.56, s * 0.38, s * 0.25, s * 0.07)
    hump = d_rrect(s * 0.4, s * 0.3, s * 0.12, s * 0.08, s * 0.03)
    lens = d_circle(s * 0.5, s * 0.57, s * 0.15)
    return [(d_sub(d_union(body, hump), lens), WHITE), (d_circle(s * 0.5, s * 0.57, s * 0.09), WHITE)]


def reload_shapes(s):
    arc = d_ring(s * 0.5, s * 0.5, s * 0.28, s * 0.1, math.radians(40), math.radians(330))
    tip_a = math.radians(40)
    tx, ty = s * 0.5 + math.cos(tip_a) * s * 0.28, s * 0.5 + math.sin(tip_a) * s * 0.28
    head = d_poly([(tx - s * 0.17, ty - s * 0.02), (tx + s * 0.1, ty - s * 0.06), (tx - s * 0.01, ty + s * 0.2)])
    return [(arc, WHITE), (head, WHITE)]


def play_shapes(s):
    return [(d_poly([(s * 0.3, s * 0.2), (s * 0.82, s * 0.5), (s * 0.3, s * 0.8)]), WHITE)]


def video_shapes(s):
    screen = d_rrect(s * 0.42, s * 0.5, s * 0.3, s * 0.22, s * 0.05)
    tri = d_poly([(s * 0.72, s * 0.5), (s * 0.94, s * 0.3), (s * 0.94, s * 0.7)])
    return [(d_union(screen, tri), WHITE)]


def cart_shapes(s):
    basket = d_poly([(s * 0.2, s * 0.3), (s * 0.86, s * 0.3), (s * 0.76, s * 0.62), (s * 0.3, s * 0.62)])
    handle = d_rrect(s * 0.16, s * 0.27, s * 0.09, s * 0.035, s * 0.02)
    return [(d_union(basket, handle), WHITE), (d_circle(s * 0.36, s * 0.76, s * 0.07), WHITE), (d_circle(s * 0.7, s * 0.76, s * 0.07), WHITE)]


def coin_shapes(s):
    gold = (1.0, 0.82, 0.2, 1)
    return [(d_circle(s / 2, s / 2, s * 0.44), (0.78, 0.55, 0.08, 1)), (d_circle(s / 2, s / 2 - 2, s * 0.4), gold),
            (d_ring(s / 2, s / 2 - 2, s * 0.3, s * 0.04), (0.85, 0.62, 0.1, 1)),
            (d_rrect(s / 2, s / 2 - 2, s * 0.05, s * 0.17, s * 0.02), (0.85, 0.62, 0.1, 1))]


def star_points(cx, cy, outer, inner):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = outer if i % 2 == 0 else inner
        pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    return pts


def star_shapes(s):
    # The rating dialog's star: gold on a darker rim, white in the game so the dialog can tint it.
    return [(d_poly(star_points(s / 2, s * 0.53, s * 0.47, s * 0.2)), (0.80, 0.55, 0.08, 1)),
            (d_poly(star_points(s / 2, s * 0.53, s * 0.38, s * 0.16)), (1.0, 0.84, 0.22, 1))]


def hand():
    # A pointing hand seen from above, finger up, with a dark outline so it reads on any scene.
    s = 192
    c = Canvas(s, s)
    finger = d_rrect(s * 0.44, s * 0.3, s * 0.075, s * 0.2, s * 0.07)
    palm = d_rrect(s * 0.52, s * 0.66, s * 0.2, s * 0.2, s * 0.09)
    knuckles = d_union(*[d_rrect(s * (0.58 + 0.1 * i), s * 0.52, s * 0.05, s * 0.09, s * 0.045) for i in range(2)])
    thumb = d_poly([(s * 0.32, s * 0.58), (s * 0.22, s * 0.46), (s * 0.28, s * 0.42), (s * 0.38, s * 0.52)])
    shape = d_union(finger, palm, knuckles, thumb)
    c.fill(lambda x, y: shape(x, y) - 7, (0.1, 0.08, 0.1, 0.9))
    c.fill(shape, vgrad((1, 0.92, 0.84, 1), (0.95, 0.78, 0.66, 1), s))
    c.fill(d_ring(s * 0.44, s * 0.12, s * 0.14, s * 0.03), (1, 1, 1, 0.8))
    c.save("ui/hand.png")


# ---- pictures for the start menu and the splash ----
def scene_picture(name, sky_top, sky_bottom, draw):
    w, h = 320, 180
    c = Canvas(w, h)
    c.fill(d_rrect(w / 2, h / 2, w / 2 - 1, h / 2 - 1, 18), vgrad(sky_top, sky_bottom, h))
    draw(c, w, h)
    c.clip(d_rrect(w / 2, h / 2, w / 2 - 1, h / 2 - 1, 18))
    # A frame over the edge keeps the corners clean.
    c.fill(d_sub(d_rrect(w / 2, h / 2, w / 2 - 1, h / 2 - 1, 18), d_rrect(w / 2, h / 2, w / 2 - 7, h / 2 - 7, 13)), (1, 1, 1, 1))
    c.save("art/" + name + ".png")


def truck(c, x, y, k, body=(0.92, 0.36, 0.2, 1)):
    c.fill(d_rrect(x, y, 46 * k, 12 * k, 5 * k), body)
    c.fill(d_rrect(x + 22 * k, y - 18 * k, 18 * k, 12 * k, 5 * k), (0.95, 0.93, 0.88, 1))
    c.fill(d_rrect(x + 26 * k, y - 20 * k, 10 * k, 7 * k, 2 * k), (0.3, 0.45, 0.6, 1))
    for dx in (-28, 28):
        c.fill(d_circle(x + dx * k, y + 12 * k, 11 * k), (0.12, 0.12, 0.13, 1))
        c.fill(d_circle(x + dx * k, y + 12 * k, 5 * k), (0.8, 0.8, 0.84, 1))


def rider(c, x, y, k, angle, shirt=(0.85, 0.2, 0.18, 1)):
    ca, sa = math.cos(angle), math.sin(angle)

    def at(u, v):
        return (x + u * ca - v * sa, y + u * sa + v * ca)

    def limb(u0, v0, u1, v1, t, col):
        ax, ay = at(u0 * k, v0 * k)
        bx, by = at(u1 * k, v1 * k)
        nx, ny = (by - ay), -(bx - ax)
        m = math.hypot(nx, ny) or 1
        nx, ny = nx / m * t * k, ny / m * t * k
        c.fill(d_poly([(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)]), col)
        c.fill(d_circle(bx, by, t * k), col)
    limb(0, 0, -14, 22, 4, (0.2, 0.25, 0.45, 1))
    limb(0, 0, 14, 22, 4, (0.2, 0.25, 0.45, 1))
    limb(0, -18, -18, -30, 3.5, shirt)
    limb(0, -18, 18, -34, 3.5, shirt)
    limb(0, 0, 0, -22, 7, shirt)
    hx, hy = at(0, -31 * k)
    c.fill(d_circle(hx, hy, 8 * k), (0.96, 0.8, 0.69, 1))


def pic_jump(c, w, h):
    c.fill(d_poly([(0, h * 0.72), (w * 0.45, h * 0.72), (w * 0.7, h * 0.5), (w * 0.7, h), (0, h)]), (0.95, 0.6, 0.2, 1))
    c.fill(d_poly([(w * 0.7, h * 0.5), (w, h * 0.78), (w, h), (w * 0.7, h)]), (0.36, 0.62, 0.3, 1))
    truck(c, w * 0.3, h * 0.6, 0.8)
    rider(c, w * 0.72, h * 0.3, 1.2, -0.9)
    for i in range(5):
        c.fill(d_circle(w * (0.6 + 0.06 * i), h * (0.18 + 0.1 * math.sin(i)), 3), (1, 1, 1, 0.8))


def pic_crash(c, w, h):
    c.fill(d_poly([(0, h * 0.7), (w, h * 0.7), (w, h), (0, h)]), (0.33, 0.33, 0.35, 1))
    c.fill(d_rrect(w * 0.78, h * 0.5, 18, 40, 4), (0.85, 0.12, 0.1, 1))
    truck(c, w * 0.45, h * 0.6, 0.85)
    rider(c, w * 0.7, h * 0.45, 1.1, 1.3)
    for i in range(8):
        a = i * math.pi / 4
        c.fill(d_poly([(w * 0.76, h * 0.4), (w * 0.76 + math.cos(a) * 34, h * 0.4 + math.sin(a) * 34), (w * 0.76 + math.cos(a + 0.3) * 16, h * 0.4 + math.sin(a + 0.3) * 16)]),
               (1, 0.85, 0.2, 0.9))


def pic_coins(c, w, h):
    c.fill(d_poly([(0, h * 0.75), (w, h * 0.75), (w, h), (0, h)]), (0.36, 0.62, 0.3, 1))
    for i, (x, y, r) in enumerate([(0.3, 0.55, 26), (0.5, 0.42, 34), (0.7, 0.56, 26), (0.42, 0.7, 20), (0.6, 0.72, 20)]):
        cx, cy = w * x, h * y
        c.fill(d_circle(cx, cy, r), (0.78, 0.55, 0.08, 1))
        c.fill(d_circle(cx, cy - 2, r - 4), (1, 0.83, 0.22, 1))
        c.fill(d_rrect(cx, cy - 2, r * 0.16, r * 0.5, 2), (0.85, 0.62, 0.1, 1))


# A blocky face for the title, 5 x 7 cells a letter.
GLYPHS = {
    "K": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "O": [".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "V": ["X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
}


def title():
    w, h = 1024, 320
    c = Canvas(w, h)
    word, cell = "KOVRA", 30
    total = len(word) * 5 * cell + (len(word) - 1) * cell
    x0, y0 = (w - total) / 2, (h - 7 * cell) / 2 - 10
    cells = []
    for li, ch in enumerate(word):
        for ry, row in enumerate(GLYPHS[ch]):
            for rx, v in enumerate(row):
                if v == "X":
                    cells.append((x0 + (li * 6 + rx) * cell, y0 + ry * cell))

    def letters(off, grow):
        fs = [d_rrect(x + cell / 2 + off[0], y + cell / 2 + off[1], cell / 2 + grow, cell / 2 + grow, 6 + grow) for x, y in cells]

        def f(x, y):
            best = float("inf")
            for (cx, cy), g in zip(cells, fs):
                if abs(x - cx - cell / 2 - off[0]) < cell + grow + 2 and abs(y - cy - cell / 2 - off[1]) < cell + grow + 2:
                    best = min(best, g(x, y))
            return best
        return f
    box = (x0 - 30, y0 - 30, x0 + total + 40, y0 + 7 * cell + 50)
    c.fill(letters((10, 14), 6), (0.05, 0.05, 0.1, 0.55), box)          # drop shadow
    c.fill(letters((0, 0), 8), (0.35, 0.1, 0.05, 1), box)                # outline
    c.fill(letters((0, 0), 0), vgrad((1, 0.92, 0.35, 1), (1, 0.55, 0.1, 1), h), box)
    c.fill(letters((0, -6), -8), (1, 1, 1, 0.25), box)                   # shine
    # A small truck racing under the word.
    truck(c, w * 0.5, y0 + 7 * cell + 40, 1.1)
    c.save("art/title.png")


def main():
    button()
    panel()
    s = 128
    icon("sound_on", speaker_shapes(s, True))
    icon("sound_off", speaker_shapes(s, False))
    icon("gear", gear_shapes(s))
    icon("camera", camera_shapes(s))
    icon("reload", reload_shapes(s))
    icon("play", play_shapes(s))
    icon("video", video_shapes(s))
    icon("cart", cart_shapes(s))
    icon("coin", coin_shapes(s))
    icon("star", star_shapes(s))
    hand()
    scene_picture("start_jump", (0.45, 0.7, 0.95, 1), (0.85, 0.92, 1, 1), pic_jump)
    scene_picture("start_crash", (0.95, 0.6, 0.4, 1), (1, 0.85, 0.6, 1), pic_crash)
    scene_picture("start_coins", (0.35, 0.3, 0.6, 1), (0.7, 0.55, 0.8, 1), pic_coins)
    title()


if __name__ == "__main__":
    main()
