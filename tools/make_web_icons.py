#!/usr/bin/env python3
"""Draws the web page's icons: a yellow steering wheel on the page's night blue.

    tools/make_web_icons.py OUT_DIR

Writes, at the sizes phones and browsers ask for:
  icon-192.png, icon-512.png              rounded square, transparent corners ("any")
  icon-maskable-192.png, -512.png         full bleed, the wheel inside the central
                                          80 % circle a launcher may crop to
  apple-touch-icon.png                    180 px, opaque (iOS rounds it itself)
  favicon.ico                             16, 32 and 48 px PNGs in one ICO

Standard library only. The shapes are signed distance functions evaluated once
a pixel, with one pixel of edge blend, so every size is drawn sharp rather
than scaled from another.
"""

import math
import os
import struct
import sys
import zlib

NIGHT_TOP = (0x1E, 0x2A, 0x3A)  # the page's loading-screen blue, lighter at the top
NIGHT_BOTTOM = (0x10, 0x16, 0x1F)
WHEEL = (0xF2, 0xB4, 0x30)  # the page's progress-bar yellow


def box(px, py, half, radius):
    """Distance to a square of half-size `half` with corners rounded by `radius`, centred at 0."""
    qx, qy = abs(px) - half + radius, abs(py) - half + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def capsule(px, py, ax, ay, bx, by, r):
    """Distance to the segment a-b thickened to radius r."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy) - r


def wheel(px, py, scale):
    """Distance to the steering wheel of radius `scale` (rim, hub, three spokes), centred at 0."""
    rim = abs(math.hypot(px, py) - 0.82 * scale) - 0.15 * scale
    hub = math.hypot(px, py - 0.06 * scale) - 0.26 * scale
    d = min(rim, hub)
    # Two spokes out to the sides, dipping slightly, and one straight down.
    for sx in (-1.0, 1.0):
        d = min(d, capsule(px, py, 0.0, 0.06 * scale, sx * 0.8 * scale, 0.16 * scale, 0.09 * scale))
    return min(d, capsule(px, py, 0.0, 0.06 * scale, 0.0, 0.8 * scale, 0.09 * scale))


def cover(distance_px):
    """Coverage of a pixel whose centre lies `distance_px` from an edge (negative inside)."""
    return max(0.0, min(1.0, 0.5 - distance_px))


def draw(size, kind):
    """RGBA rows of one icon. kind: 'any' (rounded, transparent corners), 'full' (opaque square)."""
    # The wheel's radius in units of half the icon: a maskable icon keeps it
    # inside the central 80 % circle, with a margin.
    scale = {"any": 0.62, "full": 0.6, "maskable": 0.5}[kind]
    half = size / 2.0
    rows = []
    for y in range(size):
        row = bytearray()
        v = y / max(1, size - 1)
        bg = [round(a + (b - a) * v) for a, b in zip(NIGHT_TOP, NIGHT_BOTTOM)]
        py = (y + 0.5 - half) / half
        for x in range(size):
            px = (x + 0.5 - half) / half
            alpha = 1.0 if kind != "any" else cover(box(px, py, 0.94, 0.36) * half)
            w = cover(wheel(px, py, scale) * half) * alpha
            rgb = [round(c * (1 - w) + k * w) for c, k in zip(bg, WHEEL)]
            row += bytes(rgb) + bytes([round(255 * alpha)])
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    """An ICO holding PNG images: [(size, png bytes)]."""
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = len(head) + 16 * len(images)
    entries, data = b"", b""
    for size, blob in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset + len(data))
        data += blob
    return head + entries + data


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_web_icons.py OUT_DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {
        "icon-192.png": png(192, draw(192, "any")),
        "icon-512.png": png(512, draw(512, "any")),
        "icon-maskable-192.png": png(192, draw(192, "maskable")),
        "icon-maskable-512.png": png(512, draw(512, "maskable")),
        "apple-touch-icon.png": png(180, draw(180, "full")),
        "favicon.ico": ico([(s, png(s, draw(s, "any"))) for s in (16, 32, 48)]),
    }
    for name, blob in files.items():
        # Written whole, then renamed: a build never serves half an icon.
        tmp = os.path.join(out, name + ".tmp")
        with open(tmp, "wb") as f:
            f.write(blob)
        os.replace(tmp, os.path.join(out, name))


if __name__ == "__main__":
    main()
