#!/usr/bin/env python3
"""Draws Tarnwick's three icons (application, success, failure) as .ico files.

Usage: make_icons.py OUTPUT_DIR
Each icon holds a 16, 32 and 48 pixel image, 32-bit colour with alpha, drawn from the same
shapes as the Linux edition's icons; edges are smoothed by sampling each pixel 4 x 4 times.
"""
import math
import struct
import sys

SAMPLES = 4


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and left <= x <= right and top <= y <= bottom


def inside_polygon(x, y, points):
    result = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def near_segment(x, y, a, b, half_width):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= half_width


ARROW = [(16, 5), (25, 14), (19.5, 14), (19.5, 20), (12.5, 20), (12.5, 14), (7, 14)]


def application(x, y):
    """A blue tile with an arrow rising out of a chip: new firmware going up (32-unit space)."""
    if not inside_rounded_rect(x, y, 2, 2, 30, 30, 6):
        return None
    if inside_polygon(x, y, ARROW) or (8 <= x <= 24 and 22 <= y <= 26):
        return (255, 255, 255)
    if not inside_rounded_rect(x, y, 3, 3, 29, 29, 5):
        return (0x0B, 0x3D, 0x91)
    return (0x1E, 0x64, 0xC8)


def badge(fill, strokes):
    def paint(x, y):
        distance = math.hypot(x - 16, y - 16)
        if distance > 14.5:
            return None
        if any(near_segment(x, y, a, b, 2.0) for a, b in strokes):
            return (255, 255, 255)
        if distance > 13:
            return tuple(c * 5 // 7 for c in fill)
        return fill
    return paint


SUCCESS = badge((0x2E, 0x9E, 0x3E), [((9, 16.5), (14, 21.5)), ((14, 21.5), (23, 11))])
FAILURE = badge((0xD0, 0x2B, 0x2B), [((11, 11), (21, 21)), ((21, 11), (11, 21))])


def render(paint, size):
    """Rows bottom-up as an icon's bitmap stores them, BGRA."""
    rows = []
    for py in reversed(range(size)):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) * 32 / size
                    y = (py + (sy + 0.5) / SAMPLES) * 32 / size
                    colour = paint(x, y)
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            if a:
                row += bytes((b // a, g // a, r // a, 255 * a // (SAMPLES * SAMPLES)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def icon_image(paint, size):
    rows = render(paint, size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)  # the alpha channel decides; the AND mask is all opaque
    return header + b"".join(rows) + mask


def write_icon(path, paint):
    sizes = (16, 32, 48)
    images = [icon_image(paint, size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


def main():
    out = sys.argv[1]
    write_icon(f"{out}/tarnwick.ico", application)
    write_icon(f"{out}/success.ico", SUCCESS)
    write_icon(f"{out}/failure.ico", FAILURE)


if __name__ == "__main__":
    main()
