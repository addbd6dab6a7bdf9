#!/usr/bin/env python3
"""Draws the progress window's animation, an open book whose pages turn, and writes it as a
looping GIF to resources/RZBook.Ani (the file name the component opens).

Plain Python, no imaging library: every frame is rasterised here and GIF-encoded with its
own LZW coder, so the file can be made again on any machine. Run:
    python3 scripts/make_rzbook_ani.py [output]
"""
import math
import os
import struct
import sys

SIZE = 48
FRAMES = 10
DELAY_CS = 9  # hundredths of a second per frame

# Index 0 is the transparent background.
PALETTE = [
    (255, 255, 255),  # 0 background (transparent)
    (40, 52, 74),     # 1 outline
    (46, 96, 160),    # 2 cover
    (250, 248, 240),  # 3 page
    (214, 208, 192),  # 4 turning page's back
    (150, 160, 175),  # 5 text lines
    (120, 70, 40),    # 6 spine
    (255, 255, 255),  # 7 unused
]

SPINE_X = 24.0
PAGE_TOP, PAGE_BOTTOM = 12.0, 38.0
PAGE_WIDTH = 18.0


def inside(polygon, x, y):
    """Even-odd test of the pixel centre (x, y) against a polygon."""
    result = False
    j = len(polygon) - 1
    for i in range(len(polygon)):
        xi, yi = polygon[i]
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def fill(frame, polygon, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if inside(polygon, x + 0.5, y + 0.5):
                frame[y][x] = colour


def outline(frame, polygon, colour):
    """Marks polygon pixels that touch a pixel outside it."""
    for y in range(SIZE):
        for x in range(SIZE):
            if not inside(polygon, x + 0.5, y + 0.5):
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                if not inside(polygon, x + dx + 0.5, y + dy + 0.5):
                    frame[y][x] = colour
                    break


def page(width, lift):
    """A page hinged at the spine, reaching width to the right (negative: left), its far
    edge raised by lift so that a turning page arches."""
    return [(SPINE_X, PAGE_TOP), (SPINE_X + width, PAGE_TOP - lift),
            (SPINE_X + width, PAGE_BOTTOM - lift), (SPINE_X, PAGE_BOTTOM)]


def text_lines(frame, left, right):
    for y in range(16, 36, 4):
        for x in range(int(left) + 3, int(right) - 2):
            if frame[y][x] == 3:
                frame[y][x] = 5


def draw(step):
    frame = [[0] * SIZE for _ in range(SIZE)]
    cover = [(SPINE_X - PAGE_WIDTH - 3, PAGE_TOP + 2), (SPINE_X + PAGE_WIDTH + 3, PAGE_TOP + 2),
             (SPINE_X + PAGE_WIDTH + 3, PAGE_BOTTOM + 4), (SPINE_X - PAGE_WIDTH - 3, PAGE_BOTTOM + 4)]
    fill(frame, cover, 2)
    outline(frame, cover, 1)
    for width in (-PAGE_WIDTH, PAGE_WIDTH):
        leaf = page(width, 0)
        fill(frame, leaf, 3)
        outline(frame, leaf, 1)
    text_lines(frame, SPINE_X - PAGE_WIDTH, SPINE_X)
    text_lines(frame, SPINE_X, SPINE_X + PAGE_WIDTH)
    # The turning page swings from the right half over to the left.
    angle = math.pi * step / FRAMES
    width = PAGE_WIDTH * math.cos(angle)
    if abs(width) >= 1:
        leaf = page(width, 6 * math.sin(angle))
        fill(frame, leaf, 3 if width > 0 else 4)
        outline(frame, leaf, 1)
    for y in range(int(PAGE_TOP), int(PAGE_BOTTOM) + 1):
        frame[y][int(SPINE_X) - 1] = 6
    return frame


def lzw(pixels, min_code_size):
    """GIF's variable-width LZW, packed least significant bit first."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bit_buffer, bit_count = bytearray(), 0, 0

    def emit(code, width):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += width
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    def fresh():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, width = fresh()
    emit(clear, width)
    word = b""
    for p in pixels:
        extended = word + bytes([p])
        if extended in table:
            word = extended
            continue
        emit(table[word], width)
        if next_code < 4096:
            table[extended] = next_code
            next_code += 1
            # The decoder learns each code one step later, so widen once it could need it.
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table, next_code, width = fresh()
        word = bytes([p])
    emit(table[word], width)
    if next_code == (1 << width) and width < 12:
        width += 1
    emit(end, width)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def sub_blocks(data):
    chunks = [data[i:i + 255] for i in range(0, len(data), 255)]
    return b"".join(bytes([len(c)]) + c for c in chunks) + b"\x00"


def gif(frames):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0xF2, 0, 0)  # global table of 8 colours
    for r, g, b in PALETTE:
        data += bytes((r, g, b))
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"  # loop forever
    for frame in frames:
        # Graphic control: restore to background, transparent index 0.
        data += b"\x21\xF9\x04" + bytes([0x09]) + struct.pack("<H", DELAY_CS) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        data += b"\x03" + sub_blocks(lzw([p for row in frame for p in row], 3))
    data += b"\x3B"
    return bytes(data)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "RZBook.Ani")
    with open(target, "wb") as f:
        f.write(gif([draw(step) for step in range(FRAMES)]))


if __name__ == "__main__":
    main()
