#!/usr/bin/env python3
"""Draws KAKERU's icon: a white field with two red nines, one in the
top-left and one in the bottom-right quadrant, each with a dark-red inner
shading. Writes the 32 x 32 picture as a 16-colour XPM (the window icon),
and the same picture at twice and four times the size as 64 x 64 and
128 x 128 PNGs, for screens that scale by 1.5 or more and for the desktop.
The larger pictures are scaled up by Scale2x, which keeps the sixteen
colours and the pixel edges sharp but rounds the stair steps of the
strokes off; plain pixel doubling would draw the 32 x 32 picture's blocks.
Also writes a Windows icon file, KAKERU.ico, with the 32 x 32 and 64 x 64
pictures as bitmaps and a 256 x 256 one (Scale2x again) as PNG, for the
program's file and its Start-menu entry. Needs only Python's standard library.

Run it from anywhere:  python3 resources/make_icon.py
"""

import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
ICON_SIZE = 32

# The sixteen colours of the classic 4-bit palette; the icon uses three.
PALETTE = [
    ("0", "#000000"), ("1", "#800000"), ("2", "#008000"), ("3", "#808000"),
    ("4", "#000080"), ("5", "#800080"), ("6", "#008080"), ("7", "#C0C0C0"),
    ("8", "#808080"), ("9", "#FF0000"), ("a", "#00FF00"), ("b", "#FFFF00"),
    ("c", "#0000FF"), ("d", "#FF00FF"), ("e", "#00FFFF"), ("f", "#FFFFFF"),
]
WHITE, RED, DARK_RED = "f", "9", "1"

# One quadrant: R is the glyph's red stroke, D its dark-red inner edge.
NINE = [
    "................",
    ".....RRRRRR.....",
    "....RRDDDDRR....",
    "...RRD....DRR...",
    "...RD......DR...",
    "...RD......DR...",
    "...RD......DR...",
    "...RRD....DRR...",
    "....RRDDDDRRR...",
    ".....RRRRRRDR...",
    "...........DR...",
    "..........DRR...",
    "...RD....DRR....",
    "...RRDDDDRR.....",
    "....RRRRRR......",
    "................",
]
GLYPH_COLOURS = {".": WHITE, "R": RED, "D": DARK_RED}


def draw():
    pixels = [[WHITE] * ICON_SIZE for _ in range(ICON_SIZE)]
    half = ICON_SIZE // 2
    for left, top in ((0, 0), (half, half)):
        for y, row in enumerate(NINE):
            for x, cell in enumerate(row):
                pixels[top + y][left + x] = GLYPH_COLOURS[cell]
    return pixels


def scale2x(pixels):
    """Each pixel becomes four; a corner takes the colour of the two
    neighbours beside it when they agree and the other two differ."""
    size = len(pixels)

    def at(x, y):
        return pixels[min(max(y, 0), size - 1)][min(max(x, 0), size - 1)]

    larger = [[None] * (2 * size) for _ in range(2 * size)]
    for y in range(size):
        for x in range(size):
            p, up, right, left, down = at(x, y), at(x, y - 1), at(x + 1, y), at(x - 1, y), at(x, y + 1)
            larger[2 * y][2 * x] = up if left == up and left != down and up != right else p
            larger[2 * y][2 * x + 1] = right if up == right and up != left and right != down else p
            larger[2 * y + 1][2 * x] = left if down == left and down != right and left != up else p
            larger[2 * y + 1][2 * x + 1] = down if right == down and right != up and down != left else p
    return larger


def write_xpm(pixels, path):
    lines = ["/* XPM */", "static const char *kakeru_icon[] = {",
             f'"{ICON_SIZE} {ICON_SIZE} {len(PALETTE)} 1",']
    lines += [f'"{key} c {colour}",' for key, colour in PALETTE]
    lines += [f'"{"".join(row)}",' for row in pixels]
    lines[-1] = lines[-1].rstrip(",")
    lines.append("};")
    path.write_text("\n".join(lines) + "\n", encoding="ascii")


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_bytes(pixels):
    rgb = {key: bytes.fromhex(colour[1:]) for key, colour in PALETTE}
    rows = bytearray()
    for row in pixels:
        rows += b"\x00" + b"".join(rgb[key] for key in row)  # filter type 0 for every scan line
    size = len(pixels)
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + png_chunk(b"IEND", b""))


def write_png(pixels, path):
    path.write_bytes(png_bytes(pixels))


def dib_bytes(pixels):
    """One icon image as Windows keeps it: a 32-bit BGRA bitmap, bottom row
    first, twice its height in the header, then an all-clear AND mask."""
    size = len(pixels)
    bgra = {key: bytes.fromhex(colour[1:])[::-1] + b"\xff" for key, colour in PALETTE}
    colour_rows = b"".join(b"".join(bgra[key] for key in row) for row in reversed(pixels))
    mask_row = bytes(((size + 31) // 32) * 4)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(colour_rows) + len(mask_row) * size, 0, 0, 0, 0)
    return header + colour_rows + mask_row * size


def write_ico(images, path):
    """images: (size, bytes) pairs, each a bitmap or a PNG."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        # A size of 256 is written as 0.
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    path.write_bytes(out + b"".join(data for _, data in images))


if __name__ == "__main__":
    icon = draw()
    write_xpm(icon, HERE / "KAKERU.xpm")
    twice = scale2x(icon)
    write_png(twice, HERE / "KAKERU-64.png")
    four_times = scale2x(twice)
    write_png(four_times, HERE / "KAKERU-128.png")
    write_ico([(ICON_SIZE, dib_bytes(icon)), (2 * ICON_SIZE, dib_bytes(twice)),
               (8 * ICON_SIZE, png_bytes(scale2x(four_times)))], HERE / "KAKERU.ico")
