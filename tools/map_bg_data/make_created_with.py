#!/usr/bin/env python3
"""Draws lanternox/data/created_with.png, the logo the map background editor stamps into the
title screen's map: 264 x 192 pixels (11 x 8 chunks of 3 x 3 tiles), an indexed PNG whose
colour index is palette x 16 + colour, every 8 x 8 tile using one palette, at most 8 palettes.

Deterministic; run it from anywhere: python3 tools/map_bg_data/make_created_with.py
"""
import os
import struct
import zlib

W, H = 264, 192

# Colour numbers of every palette; colour 0 is transparency.
BG, BG_DARK, FRAME, FRAME_DARK, TEXT, TEXT_SHADE, METAL, METAL_DARK, GLOW, GLOW_HOT, GLOW_EDGE = range(1, 12)

BASE = {
    BG: (24, 32, 64), BG_DARK: (16, 20, 44), FRAME: (224, 176, 72), FRAME_DARK: (150, 108, 40),
    TEXT: (248, 240, 216), TEXT_SHADE: (96, 104, 150), METAL: (120, 124, 140), METAL_DARK: (70, 72, 88),
    GLOW: (255, 200, 80), GLOW_HOT: (255, 244, 200), GLOW_EDGE: (220, 120, 40),
}
# Palette 0 frames, palette 1 writes, palette 2 holds the lantern: the same colours, the accents
# tinted a little, so the stamp shows three palettes at work.
TINTS = [(0, 0, 0), (8, 4, -8), (12, 0, -12)]

FONT = {
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    " ": ["00000"] * 7,
}

pixels = [[0] * W for _ in range(H)]


def rect(x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(H, y1)):
        for x in range(max(0, x0), min(W, x1)):
            pixels[y][x] = colour


def text(s, y, scale, colour, shade):
    width = len(s) * 6 * scale - scale
    x0 = (W - width) // 2
    for i, ch in enumerate(s):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    x = x0 + (i * 6 + col) * scale
                    yy = y + row * scale
                    rect(x + 1, yy + 1, x + scale + 1, yy + scale + 1, shade)
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    x = x0 + (i * 6 + col) * scale
                    rect(x, y + row * scale, x + scale, y + row * scale + scale, colour)


# Panel with rounded corners and a double frame.
rect(0, 0, W, H, BG)
for y in range(H):
    for x in range(W):
        if (x // 4 + y // 4) % 2 == 0 and y > 8 and y < H - 8:
            pixels[y][x] = BG_DARK if (x * 7 + y * 3) % 11 == 0 else pixels[y][x]
for inset, colour in ((2, FRAME_DARK), (4, FRAME), (7, FRAME_DARK)):
    rect(inset, inset, W - inset, inset + 1, colour)
    rect(inset, H - inset - 1, W - inset, H - inset, colour)
    rect(inset, inset, inset + 1, H - inset, colour)
    rect(W - inset - 1, inset, W - inset, H - inset, colour)
for cy, cx in ((0, 0), (0, W - 3), (H - 3, 0), (H - 3, W - 3)):
    rect(cx, cy, cx + 3, cy + 3, 0)

text("MADE WITH", 20, 2, TEXT, TEXT_SHADE)

# The lantern: ring, cap, glass with a flame, base.
cx = W // 2
rect(cx - 6, 48, cx + 6, 51, METAL)
rect(cx - 8, 51, cx - 5, 58, METAL)
rect(cx + 5, 51, cx + 8, 58, METAL)
rect(cx - 20, 58, cx + 20, 66, METAL)
rect(cx - 16, 66, cx + 16, 70, METAL_DARK)
for y in range(70, 122):
    half = 22 if 76 <= y < 116 else 18
    rect(cx - half, y, cx + half, y + 1, GLOW_EDGE)
    rect(cx - half + 3, y, cx + half - 3, y + 1, GLOW)
for y in range(80, 114):
    d = abs(y - 97)
    half = max(2, 12 - d // 2) if y >= 90 else max(1, (y - 80) // 2)
    rect(cx - half, y, cx + half, y + 1, GLOW_HOT)
for x in (cx - 22, cx - 8, cx + 7, cx + 21):
    rect(x, 70, x + 1, 122, METAL_DARK)
rect(cx - 24, 122, cx + 24, 128, METAL)
rect(cx - 20, 128, cx + 20, 132, METAL_DARK)

text("LANTERNOX", 146, 3, GLOW, GLOW_EDGE)


def region_palette(tx, ty):
    y = ty * 8
    if 16 <= y < 40 or 144 <= y < 176:
        return 1
    if 40 <= y < 136 and abs(tx * 8 + 4 - cx) < 36:
        return 2
    return 0


palette = []
for p in range(8):
    tint = TINTS[p] if p < len(TINTS) else (0, 0, 0)
    colours = [(0, 0, 0)] + [BASE.get(c, (0, 0, 0)) for c in range(1, 16)]
    for i, (r, g, b) in enumerate(colours):
        if i in (TEXT, GLOW, GLOW_HOT, FRAME):
            r, g, b = (max(0, min(255, v + t)) for v, t in zip((r, g, b), tint))
        palette.append((r, g, b))

raw = bytearray()
for y in range(H):
    raw.append(0)
    for x in range(W):
        raw.append(region_palette(x // 8, y // 8) * 16 + pixels[y][x])


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n"
png += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 3, 0, 0, 0))
png += chunk(b"PLTE", bytes(v for colour in palette for v in colour))
png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
png += chunk(b"IEND", b"")

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lanternox", "data", "created_with.png")
with open(os.path.normpath(out), "wb") as f:
    f.write(png)
