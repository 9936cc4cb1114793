#!/usr/bin/env python3
"""Draws Orrelin's pictures: the toolbar buttons (16x15, RGBA), the splash picture 133
(400x200, 24-bit RGB), the application icon (48x48, RGBA, and the same drawing as a scalable SVG for
the icon theme) and the about box's logo
"ZAF.bmp" (128x128, 24-bit BMP, read from beside the program, not compiled in). Standard library only;
the output is deterministic, so running it again changes no file.

    python3 scripts/make-images.py            # writes into res/images/ and res/logo/
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "images")
LOGO_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "logo")


# ---------------------------------------------------------------- PNG output

def write_png(path, width, height, rows, alpha):
    """rows: list of lists of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes((r, g, b, a)) if alpha else bytes((r, g, b))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    colour_type = 6 if alpha else 2
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def write_bmp(path, width, height, rows):
    """24-bit bottom-up BMP; rows: top row first, (r, g, b, a) tuples (alpha ignored)."""
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b, _ in row:
            line += bytes((b, g, r))
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.w, self.h = width, height
        self.px = [[fill for _ in range(width)] for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def blend(self, x, y, c, cover):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        cover = min(cover, 1.0) * c[3] / 255.0
        r, g, b, a = self.px[y][x]
        na = cover + (a / 255.0) * (1 - cover)
        if na <= 0:
            return
        mix = lambda s, d: int(round((s * cover + d * (a / 255.0) * (1 - cover)) / na))
        self.px[y][x] = (mix(c[0], r), mix(c[1], g), mix(c[2], b), int(round(na * 255)))

    def rect(self, x0, y0, x1, y1, c):  # inclusive
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0))
        for i in range(n + 1):
            t = i / n if n else 0
            self.set(int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t)), c)

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x - cx, y - cy)
                if ring is None:
                    if d <= r:
                        self.set(x, y, c)
                elif r - ring <= d <= r:
                    self.set(x, y, c)

    def rows(self):
        return self.px


# ------------------------------------------------------------- toolbar buttons

K = (0, 0, 0, 255)
W = (255, 255, 255, 255)
G = (160, 160, 160, 255)
D = (96, 96, 96, 255)
Y = (240, 200, 60, 255)
B = (40, 90, 180, 255)
LB = (150, 190, 240, 255)
R = (200, 40, 40, 255)
GR = (40, 150, 60, 255)
BR = (150, 100, 50, 255)


def page(cv, x0, y0, x1, y1):
    cv.rect(x0, y0, x1, y1, W)
    cv.frame(x0, y0, x1, y1, K)


def btn_new(cv):
    page(cv, 3, 1, 12, 13)
    for i in range(4):            # folded corner
        cv.line(12 - 3 + i, 1, 12, 4 - i, G)
    cv.line(9, 1, 12, 4, K)
    cv.line(9, 1, 9, 4, K)
    cv.line(9, 4, 12, 4, K)
    for y in (6, 8, 10):
        cv.line(5, y, 10, y, LB)


def btn_open(cv):
    cv.rect(1, 5, 13, 13, Y)
    cv.frame(1, 5, 13, 13, K)
    cv.rect(1, 3, 5, 5, Y)
    cv.frame(1, 3, 5, 5, K)
    cv.line(2, 7, 12, 7, D)
    for i in range(4):            # arrow out of the folder
        cv.line(11 - i, 1 + i, 11 + i, 1 + i, GR)
    cv.rect(10, 5, 12, 9, GR)


def btn_save(cv):
    cv.rect(1, 1, 14, 13, B)
    cv.frame(1, 1, 14, 13, K)
    cv.rect(4, 2, 11, 6, W)
    cv.line(5, 3, 10, 3, G)
    cv.line(5, 5, 10, 5, G)
    cv.rect(5, 9, 10, 13, D)
    cv.rect(8, 10, 9, 12, G)


def btn_cut(cv):
    cv.disc(4, 11, 2.6, K, ring=1.2)
    cv.disc(11, 11, 2.6, K, ring=1.2)
    cv.line(5, 9, 10, 1, D)
    cv.line(10, 9, 5, 1, D)
    cv.set(7, 5, R)
    cv.set(8, 5, R)


def btn_copy(cv):
    page(cv, 1, 1, 9, 10)
    for y in (3, 5, 7):
        cv.line(3, y, 7, y, LB)
    page(cv, 6, 4, 14, 13)
    for y in (6, 8, 10):
        cv.line(8, y, 12, y, LB)


def btn_paste(cv):
    cv.rect(1, 2, 11, 13, BR)
    cv.frame(1, 2, 11, 13, K)
    cv.rect(4, 1, 8, 3, G)
    cv.frame(4, 1, 8, 3, K)
    page(cv, 6, 6, 14, 14)
    for y in (8, 10, 12):
        cv.line(8, y, 12, y, LB)


def btn_print(cv):
    page(cv, 4, 1, 11, 5)
    cv.rect(1, 6, 14, 10, G)
    cv.frame(1, 6, 14, 10, K)
    cv.set(12, 8, GR)
    page(cv, 4, 10, 11, 14)
    cv.line(6, 12, 9, 12, LB)


def btn_about(cv):
    cv.disc(7.5, 7, 6.8, B)
    cv.rect(7, 6, 8, 11, W)
    cv.rect(7, 3, 8, 4, W)


def btn_context_help(cv):
    for i in range(8):            # pointer
        cv.line(1, 1 + i, 1 + i // 1 if i < 7 else 4, 1 + i, K)
    cv.line(1, 1, 1, 9, K)
    cv.line(1, 1, 7, 7, K)
    cv.line(4, 7, 6, 11, K)
    # question mark
    cv.line(10, 2, 13, 2, B)
    cv.line(9, 3, 9, 4, B)
    cv.line(14, 3, 14, 5, B)
    cv.line(13, 6, 12, 7, B)
    cv.line(11, 8, 11, 9, B)
    cv.rect(11, 11, 12, 12, B)


def btn_switch(cv):
    cv.rect(0, 1, 8, 7, W)
    cv.frame(0, 1, 8, 7, K)
    cv.line(1, 2, 7, 2, B)
    cv.rect(7, 7, 15, 13, W)
    cv.frame(7, 7, 15, 13, K)
    cv.line(8, 8, 14, 8, GR)
    for y in (10, 12):
        cv.line(9, y, 13, y, G)
    cv.line(11, 3, 13, 3, R)      # arrows between the two
    cv.line(13, 3, 13, 5, R)
    cv.line(12, 4, 14, 4, R)
    cv.line(2, 11, 4, 11, R)
    cv.line(2, 9, 2, 11, R)
    cv.line(1, 10, 3, 10, R)


def btn_find(cv):
    cv.disc(6, 6, 5.2, LB)
    cv.disc(6, 6, 5.2, K, ring=1.3)
    cv.line(9, 10, 13, 14, BR)
    cv.line(10, 10, 14, 14, BR)
    cv.line(10, 9, 14, 13, BR)


TOOLBAR = [
    (57600, btn_new), (57601, btn_open), (57603, btn_save),
    (57635, btn_cut), (57634, btn_copy), (57637, btn_paste),
    (57607, btn_print), (57664, btn_about), (57669, btn_context_help),
    (32777, btn_switch), (32778, btn_find),
]


# ------------------------------------------------------- stroked letters, AA

def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / l2))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def arc(cx, cy, rx, ry, a0, a1, n=18):
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


# Letters in units: baseline y = 0, x-height 0.55, cap height 1; (polylines, advance).
GLYPHS = {
    "O": ([arc(0.36, 0.5, 0.36, 0.5, 0, 360, 40)], 0.92),
    "r": ([[(0, 0), (0, 0.55)], [(0, 0.3), (0.06, 0.44), (0.16, 0.53), (0.3, 0.55)]], 0.42),
    "e": ([[(0.02, 0.28), (0.44, 0.28)] + arc(0.23, 0.28, 0.22, 0.275, 0, 320, 30)[1:]], 0.6),
    "l": ([[(0, 0), (0, 1.0)]], 0.24),
    "i": ([[(0, 0), (0, 0.55)], [(0, 0.78), (0, 0.78)]], 0.24),
    "n": ([[(0, 0), (0, 0.55)], [(0, 0.3)] + arc(0.19, 0.3, 0.19, 0.25, 180, 0, 14) + [(0.38, 0)]], 0.62),
}


def draw_word(cv, word, x, baseline, size, stroke, colour, samples=3):
    segs = []
    for ch in word:
        lines, adv = GLYPHS[ch]
        for pl in lines:
            pts = [(x + px * size, baseline - py * size) for px, py in pl]
            segs += [(pts[i], pts[i + 1]) for i in range(len(pts) - 1)] or [(pts[0], pts[0])]
        x += adv * size
    x0 = int(min(min(a[0], b[0]) for a, b in segs) - stroke)
    x1 = int(max(max(a[0], b[0]) for a, b in segs) + stroke) + 1
    y0 = int(min(min(a[1], b[1]) for a, b in segs) - stroke)
    y1 = int(max(max(a[1], b[1]) for a, b in segs) + stroke) + 1
    half = stroke / 2
    boxes = [(min(a[0], b[0]) - half - 1, max(a[0], b[0]) + half + 1,
              min(a[1], b[1]) - half - 1, max(a[1], b[1]) + half + 1, a, b) for a, b in segs]
    for py in range(max(0, y0), min(cv.h, y1 + 1)):
        row = [bx for bx in boxes if bx[2] <= py <= bx[3]]
        for px in range(max(0, x0), min(cv.w, x1 + 1)):
            near = [(a, b) for (l, r, _, _, a, b) in row if l <= px <= r]
            if not near:
                continue
            hit = 0
            for sy in range(samples):
                for sx in range(samples):
                    qx = px + (sx + 0.5) / samples
                    qy = py + (sy + 0.5) / samples
                    for (a, b) in near:
                        if seg_dist(qx, qy, a[0], a[1], b[0], b[1]) <= half:
                            hit += 1
                            break
            if hit:
                cv.blend(px, py, colour, hit / (samples * samples))


def word_width(word, size):
    return sum(GLYPHS[ch][1] for ch in word) * size


# 5x7 capitals for the splash's small line.
SMALL = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    " ": ["00000"] * 7,
}


def draw_small(cv, text, x, y, scale, colour):
    for ch in text:
        for row, bits in enumerate(SMALL[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            cv.blend(x + col * scale + dx, y + row * scale + dy, colour, 1.0)
        x += 6 * scale


def splash():
    w, h = 400, 200
    cv = Canvas(w, h)
    for y in range(h):                      # navy to teal
        t = y / (h - 1)
        c = (int(18 + 10 * t), int(36 + 80 * t), int(72 + 60 * t), 255)
        for x in range(w):
            cv.px[y][x] = c
    grid = (255, 255, 255, 40)              # a faint result grid, lower right
    for gy in range(120, 196, 12):
        for gx in range(230, 396):
            cv.blend(gx, gy, grid, 1.0)
    for gx in range(230, 397, 33):
        for gy in range(120, 193):
            cv.blend(gx, gy, grid, 1.0)
    size, stroke = 78, 11
    x = (w - word_width("Orrelin", size)) / 2 + 8
    draw_word(cv, "Orrelin", x + 3, 118 + 3, size, stroke, (0, 0, 0, 110))
    draw_word(cv, "Orrelin", x, 118, size, stroke, (250, 250, 245, 255))
    line = "QUERY YOUR ODBC DATA SOURCES"
    draw_small(cv, line, (w - len(line) * 12 + 2) // 2, 146, 2, (190, 225, 235, 255))
    return cv


# The icon: a rounded square shading from ICON_TOP to ICON_BOTTOM, with a light "O".
ICON_SIZE, ICON_RADIUS = 48, 9
ICON_TOP, ICON_BOTTOM = (20, 60, 110), (40, 150, 150)
ICON_LETTER = (9.5, 41, 30, 6, (250, 250, 245))  # x, baseline, size, stroke, colour


def icon():
    s, radius = ICON_SIZE, ICON_RADIUS
    cv = Canvas(s, s)
    for y in range(s):
        for x in range(s):
            cx = min(max(x + 0.5, radius), s - radius)
            cy = min(max(y + 0.5, radius), s - radius)
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            cover = max(0.0, min(1.0, radius + 0.5 - d))
            t = y / (s - 1)
            colour = tuple(int(a + (b - a) * t) for a, b in zip(ICON_TOP, ICON_BOTTOM))
            cv.blend(x, y, colour + (255,), cover)
    x, baseline, size, stroke, colour = ICON_LETTER
    draw_word(cv, "O", x, baseline, size, stroke, colour + (255,), samples=4)
    return cv


def icon_svg():
    """The icon's drawing as SVG text: the letter's outline from the same glyph as the PNG."""
    s, radius = ICON_SIZE, ICON_RADIUS
    x, baseline, size, stroke, colour = ICON_LETTER
    points = " ".join("%.2f,%.2f" % (x + px * size, baseline - py * size) for px, py in GLYPHS["O"][0][0])
    hex_colour = lambda c: "#%02x%02x%02x" % c
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{s}" height="{s}" viewBox="0 0 {s} {s}">
  <defs>
    <linearGradient id="shade" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{hex_colour(ICON_TOP)}"/>
      <stop offset="1" stop-color="{hex_colour(ICON_BOTTOM)}"/>
    </linearGradient>
  </defs>
  <rect width="{s}" height="{s}" rx="{radius}" ry="{radius}" fill="url(#shade)"/>
  <polygon points="{points}" fill="none" stroke="{hex_colour(colour)}" stroke-width="{stroke}" stroke-linejoin="round"/>
</svg>
"""


def logo():
    # Light, so that the vertex colours tint it; an upright word shows the picture's side.
    s = 128
    cv = Canvas(s, s, (244, 244, 240, 255))
    for y in range(s):
        for x in range(s):
            d = math.hypot(x + 0.5 - 64, y + 0.5 - 56)
            cover = max(0.0, min(1.0, 2.5 - abs(d - 40)))
            cv.blend(x, y, (30, 70, 120, 255), cover)
    size, stroke = 30, 5
    draw_word(cv, "Orrelin", (s - word_width("Orrelin", size)) / 2, 68, size, stroke, (20, 40, 70, 255))
    draw_small(cv, "QUERY", (s - 5 * 6 * 2 + 2) // 2, 106, 2, (60, 60, 60, 255))
    cv.frame(0, 0, s - 1, s - 1, (30, 70, 120, 255))
    return cv


def main():
    for cmd, draw in TOOLBAR:
        cv = Canvas(16, 15)
        draw(cv)
        write_png(os.path.join(ROOT, "toolbar", "%d.png" % cmd), 16, 15, cv.rows(), True)
    cv = splash()
    write_png(os.path.join(ROOT, "133.png"), cv.w, cv.h, cv.rows(), False)
    cv = icon()
    write_png(os.path.join(ROOT, "orrelin.png"), cv.w, cv.h, cv.rows(), True)
    with open(os.path.join(ROOT, "orrelin.svg"), "w", encoding="utf-8", newline="\n") as f:
        f.write(icon_svg())
    cv = logo()
    write_bmp(os.path.join(LOGO_DIR, "ZAF.bmp"), cv.w, cv.h, cv.rows())


if __name__ == "__main__":
    main()
