#!/usr/bin/env python3
"""Draws Prumo's icons and button glyphs with the Python standard library only.

Run from anywhere:  python3 resources/draw.py
It rewrites, next to itself and always byte for byte the same:
  Prumo.ico   application icon, 16/32/48/64/128 px, 32-bit BGRA with alpha
  Form1.ico   icon of the main window, 48 x 46 and the same at 125, 150 and
              200 % (60 x 58, 72 x 69, 96 x 92), 32-bit BGRA
  folder.bmp  17 x 14 "browse" glyph; folder-125/-150/-200.bmp the same at
              21 x 18, 26 x 21 and 34 x 28
  check.bmp   32 x 16 strip: check mark enabled | disabled, 16 x 16 each;
              check-125/-150/-200.bmp the same at 20, 24 and 32 px square
The glyphs are 32-bit BGRA with premultiplied alpha (AlphaBlend's format).

The icon is a plumb line ("prumo"): a brass plumb bob hanging by a light
string from a small brass bar, on a smoky-quartz shield.  Sizes from 32 px up
are drawn from shapes with anti-aliased edges; 16 px is hand-drawn pixel art.
The glyphs at 100 % are pixel art; the larger ones are drawn from shapes that
follow it, each at its own size, so that none is a stretched copy.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- palette
SHIELD_TOP = (156, 140, 124)     # smoky quartz, light
SHIELD_BOTTOM = (78, 64, 55)     # smoky quartz, dark
RIM = (44, 35, 30)               # outline around the shield
BEVEL = (226, 214, 196)          # light line just inside the rim
STRING = (246, 238, 222)         # the plumb line itself
BRASS_DARK = (86, 56, 18)
BRASS_MID = (182, 134, 52)
BRASS_LIGHT = (240, 206, 122)
BRASS_SPEC = (255, 248, 222)
BRASS_EDGE = (60, 38, 12)        # outline of the bob
MAGENTA = (255, 0, 255)          # transparent colour of the .bmp glyphs


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def ramp(stops, t):
    """Colour at t in [0, 1] along evenly spaced colour stops."""
    t = clamp(t) * (len(stops) - 1)
    i = min(int(t), len(stops) - 2)
    return mix(stops[i], stops[i + 1], t - i)


# ---------------------------------------------------------------- shapes
def bezier(p0, p1, p2, p3, n):
    pts = []
    for k in range(1, n + 1):
        t = k / n
        u = 1 - t
        pts.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                    u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    return pts


def arc(cx, cy, r, a0, a1, n):
    """Points on a circle from angle a0 to a1 (radians, y axis pointing down)."""
    return [(cx + r * math.cos(a0 + (a1 - a0) * k / n), cy + r * math.sin(a0 + (a1 - a0) * k / n))
            for k in range(n + 1)]


class Polygon:
    """Closed polygon with a signed distance (negative inside), in pixels."""

    def __init__(self, pts):
        self.pts = pts
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.box = (min(xs), min(ys), max(xs), max(ys))

    def sd(self, x, y, reach=4.0):
        x0, y0, x1, y1 = self.box
        if x < x0 - reach or x > x1 + reach or y < y0 - reach or y > y1 + reach:
            return reach + 1.0  # far outside: exact value not needed
        pts = self.pts
        best = float("inf")
        sign = 1.0
        jx, jy = pts[-1]
        for ix, iy in pts:
            ex, ey = jx - ix, jy - iy
            wx, wy = x - ix, y - iy
            ee = ex * ex + ey * ey
            t = clamp((wx * ex + wy * ey) / ee) if ee else 0.0
            bx, by = wx - ex * t, wy - ey * t
            d = bx * bx + by * by
            if d < best:
                best = d
            c1 = y >= iy
            c2 = y < jy
            c3 = ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
            jx, jy = ix, iy
        return sign * math.sqrt(best)


def sd_box(x, y, x0, y0, x1, y1):
    """Signed distance to an axis-aligned rectangle."""
    dx = max(x0 - x, x - x1)
    dy = max(y0 - y, y - y1)
    if dx <= 0 and dy <= 0:
        return max(dx, dy)
    return math.hypot(max(dx, 0.0), max(dy, 0.0))


def cover(d):
    """Pixel coverage from a signed distance sampled at the pixel centre."""
    return clamp(0.5 - d)


# ---------------------------------------------------------------- canvas
class Canvas:
    """RGBA canvas, premultiplied floats, painted with 'over'."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * w for _ in range(h)]

    def paint(self, fn):
        """fn(x, y) -> (colour, alpha) for pixel centre (x, y), or None."""
        for j in range(self.h):
            row = self.px[j]
            for i in range(self.w):
                res = fn(i + 0.5, j + 0.5)
                if res is None:
                    continue
                (r, g, b), a = res
                if a <= 0:
                    continue
                a = min(a, 1.0)
                R, G, B, A = row[i]
                k = 1 - a
                row[i] = (r * a + R * k, g * a + G * k, b * a + B * k, a + A * k)

    def image(self):
        """Rows of straight-alpha (r, g, b, a) byte tuples, top row first."""
        out = []
        for row in self.px:
            line = []
            for r, g, b, a in row:
                if a <= 0.5 / 255:
                    line.append((0, 0, 0, 0))
                else:
                    line.append((int(round(clamp(r / a, 0, 255))), int(round(clamp(g / a, 0, 255))),
                                 int(round(clamp(b / a, 0, 255))), int(round(a * 255))))
            out.append(line)
        return out


# ---------------------------------------------------------------- the plumb line, drawn from shapes
def draw_emblem(w, h, s, ox=0.0, oy=0.0):
    """Shield, bar, string and bob on a w x h canvas; the design is s px square
    with its top-left corner at (ox, oy).  Straight edges land on whole pixels."""
    cv = Canvas(w, h)
    u = lambda v: v * s  # design units (0..1) to pixels
    cx = ox + s / 2.0    # the string's axis, on a pixel boundary for even s

    # Shield: flat top with rounded corners, straight sides, curved to a point.
    left = ox + round(u(0.11))
    right = ox + s - round(u(0.11))
    top = oy + round(u(0.05))
    waist = oy + u(0.47)
    tip = oy + u(0.985)
    rc = u(0.12)
    half = (right - left) / 2.0
    pts = []
    pts += arc(left + rc, top + rc, rc, math.pi, 1.5 * math.pi, 10)
    pts += arc(right - rc, top + rc, rc, 1.5 * math.pi, 2 * math.pi, 10)
    pts.append((right, waist))
    pts += bezier((right, waist), (right, waist + u(0.28)), (cx + half * 0.45, tip - u(0.12)), (cx, tip), 24)
    pts += bezier((cx, tip), (cx - half * 0.45, tip - u(0.12)), (left, waist + u(0.28)), (left, waist), 24)
    shield = Polygon(pts)
    rim = 1.0 if s < 96 else 2.0

    def shield_fill(x, y):
        d = shield.sd(x, y)
        if d > 1:
            return None
        # Two-tone facets: the left half catches the light, as on a shield boss.
        t = (y - top) / (tip - top)
        col = mix(SHIELD_TOP, SHIELD_BOTTOM, t)
        if x < cx:
            col = mix(col, (255, 255, 255), 0.07)
        else:
            col = mix(col, (0, 0, 0), 0.06)
        inner = cover(d + rim)
        col = mix(RIM, col, inner)
        # Bevel: a light line just inside the rim, strong at the top, fading down.
        band = cover(d + rim) - cover(d + rim + 1.0)
        col = mix(col, BEVEL, clamp(band * (0.75 - 0.65 * t)))
        return col, cover(d)

    cv.paint(shield_fill)

    # Faint network behind the plumb line (only where there is room for it).
    if s >= 44:
        nodes = [(0.25, 0.33), (0.29, 0.68), (0.75, 0.33), (0.71, 0.68)]
        nodes = [(ox + u(a), oy + u(b)) for a, b in nodes]
        links = [(nodes[0], nodes[1]), (nodes[2], nodes[3]), (nodes[1], nodes[3]),
                 (nodes[0], (cx - u(0.15), oy + u(0.16))), (nodes[2], (cx + u(0.15), oy + u(0.16)))]
        lw = max(0.5, u(0.008))
        nr = max(1.2, u(0.022))

        def seg_dist(x, y, a, b):
            ex, ey = b[0] - a[0], b[1] - a[1]
            t = clamp(((x - a[0]) * ex + (y - a[1]) * ey) / (ex * ex + ey * ey))
            return math.hypot(x - a[0] - ex * t, y - a[1] - ey * t)

        def network(x, y):
            dl = min(seg_dist(x, y, a, b) for a, b in links) - lw
            dn = min(math.hypot(x - a, y - b) for a, b in nodes) - nr
            a = max(cover(dl) * 0.16, cover(dn) * 0.40)
            return BEVEL, a * cover(shield.sd(x, y) + rim + 1)

        cv.paint(network)

    # Bob geometry: round shoulder (circle) tapering to a point.
    bob_cy = oy + u(0.585)
    bob_r = u(0.155)
    apex = oy + u(0.89)
    dist = apex - bob_cy
    alpha = math.asin(bob_r / dist)          # half-angle of the cone
    ta = alpha                               # right tangent point's angle (y down)
    bob_pts = arc(cx, bob_cy, bob_r, ta, ta - (math.pi + 2 * alpha), 48)
    bob_pts.append((cx, apex))
    bob = Polygon(bob_pts)
    tan_y = bob_cy + bob_r * math.sin(ta)

    # Soft shadow of the bob on the shield.
    sh = u(0.03)

    def shadow(x, y):
        d = bob.sd(x - sh, y - sh, reach=8)
        a = clamp(0.5 - d / max(1.5, u(0.04))) * 0.35
        return (20, 12, 8), a * cover(shield.sd(x, y) + rim)

    cv.paint(shadow)

    # Suspension bar at the top, and the string.
    sw = max(2, int(round(u(0.035) / 2)) * 2)   # string width, even so it stays centred
    bar_y0 = oy + round(u(0.135))
    bar_y1 = bar_y0 + max(2, round(u(0.055)))
    bar_x0 = cx - round(u(0.15))
    bar_x1 = cx + round(u(0.15))
    collar_x0 = cx - max(2, round(u(0.055)))
    collar_x1 = cx + max(2, round(u(0.055)))
    collar_y1 = bob_cy - bob_r + u(0.02)
    collar_y0 = collar_y1 - max(2, round(u(0.06)))

    def string(x, y):
        d = sd_box(x, y, cx - sw / 2.0, bar_y1 - 1, cx + sw / 2.0, collar_y0 + 1)
        if d > 1:
            return None
        # darker right edge gives the cord a little roundness at large sizes
        col = STRING if (x < cx or sw <= 2) else mix(STRING, (170, 156, 136), 0.5)
        return col, cover(d)

    cv.paint(string)

    def metal(n):
        """Brass colour for a surface normal n (camera looks down -z)."""
        L = (-0.55, -0.62, 0.56)
        ln = math.sqrt(sum(c * c for c in L))
        L = tuple(c / ln for c in L)
        dif = max(0.0, n[0] * L[0] + n[1] * L[1] + n[2] * L[2])
        H = (L[0], L[1], L[2] + 1.0)
        hn = math.sqrt(sum(c * c for c in H))
        shine = max(0.0, (n[0] * H[0] + n[1] * H[1] + n[2] * H[2]) / hn) ** 24
        col = ramp((BRASS_DARK, BRASS_MID, BRASS_LIGHT), 0.12 + 0.9 * dif)
        return mix(col, BRASS_SPEC, clamp(shine * 0.9))

    def cylinder(x, x0, x1):
        sx = clamp((x - (x0 + x1) / 2.0) / ((x1 - x0) / 2.0), -1, 1)
        return (sx, 0.0, math.sqrt(max(0.0, 1 - sx * sx)))

    def bar(x, y):
        rr = (bar_y1 - bar_y0) / 2.0
        d = sd_box(x, y, bar_x0 + rr, bar_y0 + rr, bar_x1 - rr, bar_y1 - rr) - rr
        if d > 1:
            return None
        # a horizontal rod: lit by its vertical curvature
        sy = clamp((y - (bar_y0 + bar_y1) / 2.0) / rr, -1, 1)
        col = metal((0.0, sy, math.sqrt(max(0.0, 1 - sy * sy))))
        col = mix(BRASS_EDGE, col, cover(d + 1.0) if s >= 64 else 1.0)
        return col, cover(d)

    cv.paint(bar)

    def collar(x, y):
        d = sd_box(x, y, collar_x0, collar_y0, collar_x1, collar_y1)
        if d > 1:
            return None
        col = metal(cylinder(x, collar_x0, collar_x1))
        col = mix(BRASS_EDGE, col, cover(d + 1.0) if s >= 64 else 1.0)
        return col, cover(d)

    cv.paint(collar)

    def bob_fill(x, y):
        d = bob.sd(x, y)
        if d > 1:
            return None
        px_, py_ = x - cx, y - bob_cy
        if y <= tan_y:
            # spherical shoulder
            nx, ny = px_ / bob_r, py_ / bob_r
            n = (nx, ny, math.sqrt(max(0.0, 1 - nx * nx - ny * ny)))
        else:
            # cone down to the point; shares the sphere's normal along the seam
            rho = max(1e-6, (apex - y) * math.tan(alpha))
            sx = clamp(px_ / rho, -1, 1)
            n = (math.cos(alpha) * sx, math.sin(alpha), math.cos(alpha) * math.sqrt(1 - sx * sx))
        col = metal(n)
        col = mix(BRASS_EDGE, col, cover(d + 1.0))
        return col, cover(d)

    cv.paint(bob_fill)
    return cv.image()


# ---------------------------------------------------------------- the 16 px icon, by hand
# Same picture with fewer parts: rim, bar, a 2 px string, and a drop-shaped
# bob lit from the upper left.  The shield is a little darker than at the
# larger sizes so the brass stands out.
ICON16 = [
    "................",
    ".KKKKKKKKKKKKKK.",
    ".KbbbMYYYYMbbbK.",
    ".KbAAAAWWBBBBdK.",
    ".KbAAAAWWBBBBdK.",
    ".KbAAAAYNBBBBdK.",
    ".KbAArYYMNsBBdK.",
    ".KbArYHYMMNsBdK.",
    ".KbAYYYMMMMNBdK.",
    ".KbAtYYMMMNuBdK.",
    ".kKCCYYMMMNDDKk.",
    "..KCCtYMMNuDDK..",
    "..kKCCtMNuDDKk..",
    "...kKCCMNDDKk...",
    "....kKKCDKKk....",
    "......kKKk......",
]
ICON16_COLOURS = {
    ".": None,
    "K": RIM,
    "k": RIM + (110,),           # half-covered rim pixel on the curved bottom
    "b": (182, 168, 152),        # bevel, top and left
    "d": (88, 76, 67),           # shade, right
    "A": (124, 110, 97),         # shield, left half
    "B": (104, 91, 80),          # shield, right half
    "C": (98, 85, 75),           # shield, lower left
    "D": (82, 70, 62),           # shield, lower right
    "W": STRING,
    "H": BRASS_SPEC,
    "Y": BRASS_LIGHT,
    "M": BRASS_MID,
    "N": (140, 98, 36),          # brass in shade
    "r": (190, 160, 100),        # brass edge on the lit side, blended into the shield
    "t": (176, 148, 96),
    "s": (120, 88, 44),          # brass edge on the shaded side
    "u": (112, 86, 52),
}


def check_grid(rows, width, height):
    """Catch a slip when editing the pixel art: every row the same length."""
    if len(rows) != height or any(len(r) != width for r in rows):
        raise ValueError("pixel art is not %d x %d" % (width, height))


def pixel_art(rows, colours):
    """Rows of characters to (r, g, b, a) pixels; None is fully transparent."""
    out = []
    for row in rows:
        line = []
        for ch in row:
            c = colours[ch]
            if c is None:
                line.append((0, 0, 0, 0))
            elif len(c) == 4:
                line.append(c)
            else:
                line.append(tuple(c) + (255,))
        out.append(line)
    return out


# ---------------------------------------------------------------- button glyphs
# Pixel art on pure magenta, which the program keys out as transparent.  Every
# pixel is either magenta or a solid colour: no edge is blended with magenta.

# "Browse" button: a classic yellow open folder, back panel with its tab and
# a front flap tipped forward.
FOLDER = [
    ".................",
    ".KKKK............",
    "KhhhhK...........",
    "KhooooKKKKKKK....",
    "KhooooooooooK....",
    "KhooooooooooK....",
    "KhooKKKKKKKKKKKKK",
    "KhoKlllllllllllK.",
    "KhKyyyyyyyyyyyK..",
    "KKyyyyyyyyyyyK...",
    "KyyyyyyyyyyyK....",
    "KzzzzzzzzzzK.....",
    "KKKKKKKKKKKK.....",
    ".................",
]
FOLDER_COLOURS = {
    ".": MAGENTA,
    "K": (120, 84, 8),       # outline
    "h": (255, 240, 160),    # light edge of the back panel
    "o": (230, 180, 46),     # back panel, in the shade of the flap
    "l": (255, 238, 150),    # top edge of the front flap
    "y": (255, 210, 60),     # front flap
    "z": (232, 172, 32),     # bottom of the front flap
}

# "OK" check mark, 16 x 16: a thick tick with a dark outline, lit from above.
CHECK = [
    "................",
    "...........OOO..",
    "..........OLGDO.",
    "..........OLGDO.",
    ".........OLGDO..",
    "........OLGDO...",
    "..OO...OLGDO....",
    ".OGLO..OLGDO....",
    ".OGGLOOLGDO.....",
    ".ODGGLLGDO......",
    "..ODGGGDO.......",
    "...ODGGDO.......",
    "....OGDO........",
    ".....OO.........",
    "................",
    "................",
]
CHECK_ENABLED = {
    ".": MAGENTA,
    "O": (20, 88, 28),
    "D": (36, 134, 46),
    "G": (62, 174, 62),
    "L": (140, 222, 116),
}
# Disabled: the same tick in flat, light greys.
CHECK_DISABLED = {
    ".": MAGENTA,
    "O": (120, 120, 120),
    "D": (160, 160, 160),
    "G": (176, 176, 176),
    "L": (204, 204, 204),
}


def glyph(rows, colours):
    """Rows of characters to (r, g, b, a) pixels; magenta is fully transparent."""
    return [[(0, 0, 0, 0) if colours[ch] == MAGENTA else tuple(colours[ch]) + (255,) for ch in row]
            for row in rows]


# ---------------------------------------------------------------- glyphs at larger sizes, from shapes
# The pixel art's outlines, in its own pixel units (pixel (c, r) covers c..c+1, r..r+1),
# drawn at w x h pixels with a 1-unit outline.
FOLDER_BACK = [(0, 2), (1, 1), (5, 1), (6, 2), (6, 3), (13, 3), (13, 13), (0, 13)]
FOLDER_FLAP = [(4, 6), (17, 6), (12, 13), (0, 13), (0, 10)]


def draw_folder(w, h):
    sx, sy = w / 17.0, h / 14.0
    line = (sx + sy) / 2.0                 # the outline, one unit of the pixel art
    back = Polygon([(x * sx, y * sy) for x, y in FOLDER_BACK])
    flap = Polygon([(x * sx, y * sy) for x, y in FOLDER_FLAP])
    c = FOLDER_COLOURS
    cv = Canvas(w, h)

    def shape(poly, fill):
        def paint(x, y):
            d = poly.sd(x, y)
            if d > 1:
                return None
            return mix(c["K"], fill(x, y, d), cover(d + line)), cover(d)
        return paint

    # The back panel: a light edge inside its left side and its tab.
    def back_fill(x, y, d):
        edge = cover(d + 2 * line) < 1 and (x < 2 * line + 0.5 or y < 3 * sy + 0.5)
        return c["h"] if edge else c["o"]

    # The front flap: a light band under its top edge, a darker one above its bottom.
    def flap_fill(x, y, d):
        if y < 6 * sy + 2 * line:
            return c["l"]
        if y > 13 * sy - 2 * line:
            return c["z"]
        return c["y"]

    cv.paint(shape(back, back_fill))
    cv.paint(shape(flap, flap_fill))
    return cv.image()


# The tick's centre line in the 16-unit pixel art: the short arm down to the bend, the
# long arm up to the right.
CHECK_LINE = [(2.7, 8.1), (6.0, 11.5), (13.1, 2.7)]
CHECK_HALF_WIDTH = 2.05                    # outline included
CHECK_OUTLINE = 0.95


def draw_check(size, colours):
    s = size / 16.0
    pts = [(x * s, y * s) for x, y in CHECK_LINE]
    half = CHECK_HALF_WIDTH * s
    inner = half - CHECK_OUTLINE * s
    cv = Canvas(size, size)

    def nearest(x, y):
        """Distance to the centre line, and the side of it: +1 above, -1 below."""
        best = None
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            ex, ey = bx - ax, by - ay
            t = clamp(((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey))
            px, py = ax + ex * t - x, ay + ey * t - y
            dist = math.hypot(px, py)
            if best is None or dist < best[0]:
                # the normal pointing up the screen (y down) on this segment
                nx, ny = (ey, -ex) if -ex < 0 else (-ey, ex)
                side = ((x - ax) * nx + (y - ay) * ny) / math.hypot(nx, ny)
                best = (dist, side)
        return best

    def tick(x, y):
        dist, side = nearest(x, y)
        d = dist - half
        if d > 1:
            return None
        # Lit from above: light on the upper side of each arm, dark below.
        t = clamp((side / inner + 1) / 2) if inner > 0 else 0.5
        body = ramp((colours["D"], colours["G"], colours["L"]), t)
        return mix(colours["O"], body, cover(dist - inner)), cover(d)

    cv.paint(tick)
    return cv.image()


# ---------------------------------------------------------------- file writers
def ico_entry(img):
    """BITMAPINFOHEADER + bottom-up BGRA pixels + 1-bit AND mask."""
    h = len(img)
    w = len(img[0])
    xor = bytearray()
    for row in reversed(img):
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(img):
        line = bytearray(stride)
        for i, p in enumerate(row):
            if p[3] == 0:
                line[i // 8] |= 0x80 >> (i % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return bytes(header) + bytes(xor) + bytes(mask)


def write_ico(path, images):
    entries = [ico_entry(img) for img in images]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for img, data in zip(images, entries):
        w, h = len(img[0]), len(img)
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in entries:
        out += data
    with open(path, "wb") as f:
        f.write(out)


def write_bmp32(path, img):
    """32-bit bottom-up BMP, premultiplied BGRA, from rows of straight (r, g, b, a)."""
    h = len(img)
    w = len(img[0])
    data = bytearray()
    for row in reversed(img):
        for r, g, b, a in row:
            data += bytes((b * a // 255, g * a // 255, r * a // 255, a))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + data)


# The sizes drawn beside the designed one: 125, 150 and 200 %, at 120, 144 and 192 DPI,
# rounded as the program rounds (half up).
SCALES = [(125, 120), (150, 144), (200, 192)]


def scaled(v, dpi):
    return (v * dpi + 48) // 96


def emblem_in(w, h):
    """The icon's emblem centred in a w x h box, its design square and even-sized."""
    s = h - h % 2
    return draw_emblem(w, h, s, ox=float((w - s) // 2), oy=float((h - s) // 2))


def main():
    check_grid(ICON16, 16, 16)
    check_grid(FOLDER, 17, 14)
    check_grid(CHECK, 16, 16)
    sizes = [16, 32, 48, 64, 128]
    icons = []
    for s in sizes:
        if s == 16:
            icons.append(pixel_art(ICON16, ICON16_COLOURS))
        else:
            icons.append(draw_emblem(s, s, s))
    write_ico(os.path.join(HERE, "Prumo.ico"), icons)
    # The window's icon: 48 x 46, the 46 px design centred horizontally; and larger.
    form = [emblem_in(48, 46)] + [emblem_in(scaled(48, dpi), scaled(46, dpi)) for _, dpi in SCALES]
    write_ico(os.path.join(HERE, "Form1.ico"), form)
    write_bmp32(os.path.join(HERE, "folder.bmp"), glyph(FOLDER, FOLDER_COLOURS))
    enabled = glyph(CHECK, CHECK_ENABLED)
    disabled = glyph(CHECK, CHECK_DISABLED)
    write_bmp32(os.path.join(HERE, "check.bmp"), [a + b for a, b in zip(enabled, disabled)])
    for percent, dpi in SCALES:
        write_bmp32(os.path.join(HERE, "folder-%d.bmp" % percent), draw_folder(scaled(17, dpi), scaled(14, dpi)))
        size = scaled(16, dpi)
        enabled = draw_check(size, CHECK_ENABLED)
        disabled = draw_check(size, CHECK_DISABLED)
        write_bmp32(os.path.join(HERE, "check-%d.bmp" % percent), [a + b for a, b in zip(enabled, disabled)])


if __name__ == "__main__":
    main()
