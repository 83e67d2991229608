#!/usr/bin/env python3
"""Draws the data files the room renderers read from lanternox/data:

- fixed_floor/dummy.dma and fixed_floor/dummy.png: the stand-in tileset drawn over a dungeon
  background, so that the background shows through the floor. The sheet holds three chunks of
  24 x 24 pixels in one row: 0 wall (dark, mostly opaque), 1 secondary terrain (translucent blue),
  2 floor (nearly clear). The rules give every wall cell chunk 0, every secondary cell chunk 1 and
  every floor cell chunk 2, whatever the neighbours.
- minimap_secondary.png and minimap_buried.png: the 4 x 4 minimap cells of secondary terrain and
  of a buried item.

Deterministic; run it from anywhere: python3 tools/fixed_floor_data/make_fixed_floor_data.py
"""
import os
import struct
import zlib

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lanternox", "data")
CHUNK = 24


def png_rgba(width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def wall(x, y):
    # Bricks: mortar lines every 8 pixels, offset by half a brick on every other course.
    shift = 4 if (y // 8) % 2 else 0
    mortar = y % 8 == 7 or (x + shift) % 12 == 11
    return (40, 36, 44, 235) if mortar else (92, 80, 96, 220)


def water(x, y):
    wave = (x + 2 * (y // 6)) % 8 < 2 and y % 6 == 2
    return (170, 210, 255, 200) if wave else (40, 96, 200, 150)


def floor(x, y):
    corner = (x in (0, CHUNK - 1)) and (y in (0, CHUNK - 1))
    return (255, 255, 255, 90) if corner else (220, 220, 200, 24)


def dummy_sheet():
    painters = [wall, water, floor]
    return [[painters[x // CHUNK](x % CHUNK, y) for x in range(3 * CHUNK)] for y in range(CHUNK)]


def dummy_dma():
    # Rules of the types wall, water, floor, 256 neighbour keys each, 3 variations a key; then the
    # 48 extra rules.
    mappings = [t for t in (0, 1, 2) for _ in range(256 * 3)]
    extras = [2] * 48
    return b"LXDR" + struct.pack("<HH", 1, 0) + struct.pack("<%dH" % len(mappings), *mappings) \
        + struct.pack("<%dH" % len(extras), *extras)


def minimap_secondary():
    return [[(40, 120, 240, 255) if (x + y) % 3 else (120, 190, 255, 255) for x in range(4)] for y in range(4)]


def minimap_buried():
    dot = {(1, 1), (2, 1), (1, 2), (2, 2)}
    return [[(150, 100, 40, 255) if (x, y) in dot else (0, 0, 0, 0) for x in range(4)] for y in range(4)]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


write(os.path.join(DATA, "fixed_floor", "dummy.dma"), dummy_dma())
write(os.path.join(DATA, "fixed_floor", "dummy.png"), png_rgba(3 * CHUNK, CHUNK, dummy_sheet()))
write(os.path.join(DATA, "minimap_secondary.png"), png_rgba(4, 4, minimap_secondary()))
write(os.path.join(DATA, "minimap_buried.png"), png_rgba(4, 4, minimap_buried()))
