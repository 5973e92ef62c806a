#!/usr/bin/env python3
"""Draws the application icon and writes the PNG sizes and the raw 32x32 RGBA window icon.

The design: a dark square with softened corners and a thin lighter frame, a green document
outline with a folded upper-right corner and three text lines, and an orange curved arrow at
the lower right; transparent outside the square. Run it again after changing the drawing.
"""
import math
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
SS = 4  # supersampling per axis

DARK = (0x1b, 0x1f, 0x2a)
FRAME = (0x4a, 0x52, 0x66)
GREEN = (0x22, 0xc5, 0x5e)
ORANGE = (0xf9, 0x73, 0x16)


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def colour_at(u, v):
    """u, v in [0, 1): the colour (r, g, b, a) of the design at that point."""
    # rounded square, 2% inset, corner radius 18%
    inset, r = 0.02, 0.18
    qx = max(abs(u - 0.5) - (0.5 - inset - r), 0.0)
    qy = max(abs(v - 0.5) - (0.5 - inset - r), 0.0)
    d = math.hypot(qx, qy) - r
    if d > 0:
        return (0, 0, 0, 0)
    colour = DARK
    if d > -0.035:
        colour = FRAME
    # document outline with a folded corner
    w = 0.045
    doc = [(0.26, 0.18), (0.58, 0.18), (0.72, 0.32), (0.72, 0.80), (0.26, 0.80), (0.26, 0.18)]
    fold = [(0.58, 0.18), (0.58, 0.32), (0.72, 0.32)]
    lines = [((0.34, 0.42), (0.64, 0.42)), ((0.34, 0.54), (0.64, 0.54)), ((0.34, 0.66), (0.52, 0.66))]
    segs = list(zip(doc, doc[1:])) + list(zip(fold, fold[1:])) + lines
    if any(seg_dist(u, v, a[0], a[1], b[0], b[1]) < w / 2 for a, b in segs):
        colour = GREEN
    # orange curved arrow: a quarter arc with a head
    cx, cy, rad = 0.66, 0.66, 0.17
    dist = math.hypot(u - cx, v - cy)
    ang = math.atan2(v - cy, u - cx)
    if abs(dist - rad) < 0.035 and 0.0 <= ang <= math.pi * 0.75:
        colour = ORANGE
    head = [(cx + rad + 0.08, cy - 0.01), (cx + rad - 0.08, cy - 0.01), (cx + rad, cy - 0.11)]
    if point_in_triangle(u, v, *head):
        colour = ORANGE
    return colour + (255,)


def point_in_triangle(px, py, a, b, c):
    def sign(p1, p2, p3):
        return (p1[0] - p3[0]) * (p2[1] - p3[1]) - (p2[0] - p3[0]) * (p1[1] - p3[1])
    d1, d2, d3 = sign((px, py), a, b), sign((px, py), b, c), sign((px, py), c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def render(size):
    out = bytearray()
    n = SS * SS
    for y in range(size):
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    r, g, b, a = colour_at((x + (sx + 0.5) / SS) / size, (y + (sy + 0.5) / SS) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3]
            if a == 0:
                out += bytes(4)
            else:
                out += bytes([round(acc[0] / a), round(acc[1] / a), round(acc[2] / a), round(a / n)])
    return bytes(out)


def png(size, rgba):
    raw = b"".join(b"\0" + rgba[y * size * 4:(y + 1) * size * 4] for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    small = render(32)
    (HERE / "32x32.rgba").write_bytes(small)
    (HERE / "32x32.png").write_bytes(png(32, small))
    (HERE / "128x128.png").write_bytes(png(128, render(128)))
    (HERE / "128x128@2x.png").write_bytes(png(256, render(256)))


if __name__ == "__main__":
    main()
