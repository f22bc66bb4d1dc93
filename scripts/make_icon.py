#!/usr/bin/env python3
"""Draws Ostrel's icon (a blue card holding a short list) and writes it as a
Windows .ico with 16, 24, 32 and 48 pixel images in 32-bit colour.

    python3 scripts/make_icon.py src/gui/win32/resources/ostrel.ico
"""
import struct
import sys

BLUE = (0x1E, 0x6F, 0xB8)
DARK = (0x12, 0x47, 0x7A)
WHITE = (0xFF, 0xFF, 0xFF)
ORANGE = (0xF2, 0x9A, 0x2E)


def coverage(size, x, y):
    """Colour and opacity of pixel (x, y), sampled 4x4 for smooth edges."""
    samples = 4
    acc = [0.0, 0.0, 0.0]
    alpha = 0.0
    for sy in range(samples):
        for sx in range(samples):
            u = (x + (sx + 0.5) / samples) / size
            v = (y + (sy + 0.5) / samples) / size
            c = shade(u, v)
            if c is not None:
                for i in range(3):
                    acc[i] += c[i]
                alpha += 1
    if alpha == 0:
        return (0, 0, 0, 0)
    return tuple(int(round(a / alpha)) for a in acc) + (int(round(255 * alpha / samples**2)),)


def inside_rounded(u, v, left, top, right, bottom, r):
    if not (left <= u <= right and top <= v <= bottom):
        return False
    cx = min(max(u, left + r), right - r)
    cy = min(max(v, top + r), bottom - r)
    return (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def shade(u, v):
    # The card with a darker rim, then three rows: a bullet and a line each.
    if not inside_rounded(u, v, 0.06, 0.06, 0.94, 0.94, 0.16):
        return None
    if not inside_rounded(u, v, 0.12, 0.12, 0.88, 0.88, 0.11):
        return DARK
    for row in range(3):
        top = 0.24 + row * 0.2
        if (u - 0.28) ** 2 + (v - (top + 0.06)) ** 2 <= 0.065**2:
            return ORANGE
        if inside_rounded(u, v, 0.4, top + 0.015, 0.78, top + 0.105, 0.04):
            return WHITE
    return BLUE


def image(size):
    pixels = bytearray()
    for y in reversed(range(size)):  # bottom-up rows
        for x in range(size):
            r, g, b, a = coverage(size, x, y)
            pixels += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # the alpha channel decides; the mask is all opaque
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + bytes(pixels) + mask


def main():
    sizes = (16, 24, 32, 48)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
