#!/usr/bin/env python3
"""Draws the program's icon: a gear on a blue tile, 32x32 pixels, 256 colours (src/resources/quorvel.ico)."""
import math
import struct
import sys

SIZE = 32
SS = 4  # supersampling per axis

NAVY = (22, 58, 120)
GEAR = (235, 238, 242)
HUB = (240, 150, 30)


def inside_tile(x, y):
    r = 5.0
    cx = min(max(x, r), SIZE - r)
    cy = min(max(y, r), SIZE - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def gear_colour(x, y):
    dx, dy = x - 16.0, y - 16.0
    d = math.hypot(dx, dy)
    a = math.atan2(dy, dx)
    tooth = math.cos(8 * a) > 0.2
    outer = 12.5 if tooth else 10.0
    if d <= 3.2:
        return HUB
    if d <= 5.5:
        return NAVY
    if d <= outer:
        return GEAR
    return None


def pixel(px, py):
    acc = [0.0, 0.0, 0.0]
    cover = 0
    for sy in range(SS):
        for sx in range(SS):
            x = px + (sx + 0.5) / SS
            y = py + (sy + 0.5) / SS
            if not inside_tile(x, y):
                continue
            cover += 1
            c = gear_colour(x, y) or NAVY
            for i in range(3):
                acc[i] += c[i]
    if cover * 2 < SS * SS:
        return None
    return tuple(int(v / cover) & 0xF8 for v in acc)


def main(path):
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    palette = sorted({c for row in rows for c in row if c is not None})
    palette = [(0, 0, 0)] + palette
    assert len(palette) <= 256, len(palette)
    palette += [(0, 0, 0)] * (256 - len(palette))
    index = {c: i for i, c in enumerate(palette)}

    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bottom-up
        xor += bytes(0 if c is None else index[c] for c in row)
        bits = 0
        line = bytearray()
        for x, c in enumerate(row):
            bits = (bits << 1) | (1 if c is None else 0)
            if x % 8 == 7:
                line.append(bits)
                bits = 0
        mask += line  # 32 pixels = 4 bytes, already 32-bit aligned

    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 8, 0, len(xor) + len(mask), 0, 0, 256, 0)
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    image = header + pal + bytes(xor) + bytes(mask)
    icondir = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 8, len(image), 6 + 16)
    with open(path, 'wb') as f:
        f.write(icondir + entry + image)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'src/resources/quorvel.ico')
