#!/usr/bin/env python3
"""Writes the small raster fixtures of the tests and the fuzz seeds.

Every bitmap shows the same 3 x 2 picture (top row red, green, blue; bottom row
white, red, green) in another depth or compression. The HCK files are written
uncompressed here; with the path of a built vellora-cli the script also converts a
bitmap to a block-coded HCK and cuts its block out as a codec seed.

    python3 make_fixtures.py [path/to/vellora-cli]
"""
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PALETTE = bytes([0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0])  # R G B W


def bmp(w, h, bpp, compression, palette, pixels, masks=b""):
    offset = 54 + len(masks) + len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, compression, len(pixels), 2835, 2835,
                       len(palette) // 4, 0)
    return head + info + masks + palette + pixels


def core_bmp():
    pixels = bytes([0x40, 0, 0, 0])
    head = b"BM" + struct.pack("<IHHI", 26 + 6 + len(pixels), 0, 0, 32)
    return head + struct.pack("<IHHHH", 12, 2, 1, 1, 1) + bytes([0, 0, 255, 255, 0, 0]) + pixels


def hck(w, h, pages, bits, compression, data):
    return b"HCK\0" + struct.pack("<IIi", w, h, pages) + bytes(bits) + bytes([compression, 0, 0]) + data


FILES = {
    "rgb8.bmp": bmp(3, 2, 8, 0, PALETTE, bytes([3, 0, 1, 0, 0, 1, 2, 0])),
    "rgb4.bmp": bmp(3, 2, 4, 0, PALETTE, bytes([0x30, 0x10, 0, 0, 0x01, 0x20, 0, 0])),
    "rle8.bmp": bmp(3, 2, 8, 1, PALETTE, bytes([1, 3, 1, 0, 1, 1, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1])),
    "rle4.bmp": bmp(3, 2, 4, 2, PALETTE, bytes([0, 3, 0x30, 0x10, 0, 0, 0, 3, 0x01, 0x20, 0, 1])),
    "rgb555.bmp": bmp(3, 2, 16, 0, b"", bytes([0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03, 0, 0,
                                              0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0])),
    "rgb565.bmp": bmp(3, 2, 16, 3, b"", bytes([0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07, 0, 0,
                                              0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0]),
                      struct.pack("<III", 0xF800, 0x07E0, 0x001F)),
    "rgb24.bmp": bmp(3, 2, 24, 0, b"", bytes([255, 255, 255, 0, 0, 255, 0, 255, 0, 0, 0, 0,
                                             0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0])),
    "rgb32.bmp": bmp(3, 2, 32, 0, b"", bytes([255, 255, 255, 7, 0, 0, 255, 7, 0, 255, 0, 7,
                                             0, 0, 255, 7, 0, 255, 0, 7, 255, 0, 0, 7])),
    "topdown.bmp": bmp(3, -2, 8, 0, PALETTE, bytes([0, 1, 2, 0, 3, 0, 1, 0])),
    "core.bmp": core_bmp(),
    # 2 x 1 planes A R G B, uncompressed; then two pages; then 1-bit alpha with grey.
    "raw.hck": hck(2, 1, 1, [8, 8, 8, 8, 0], 0, bytes([255, 128, 10, 20, 30, 40, 50, 60])),
    "pages.hck": hck(1, 1, 2, [8, 8, 8, 8, 0], 0,
                     struct.pack("<I", 4) + bytes([1, 2, 3, 4]) + struct.pack("<I", 4) + bytes([5, 6, 7, 8])),
    "grey.hck": hck(3, 3, 1, [1, 0, 0, 0, 8], 0, bytes([0xA8, 0x80]) + bytes(range(0, 144, 16)) + bytes(7)),
}


def main():
    for name, data in FILES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
    if len(sys.argv) > 1:
        cli = sys.argv[1]
        subprocess.run([cli, "convert", os.path.join(HERE, "rgb24.bmp"), os.path.join(HERE, "block.hck")],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(HERE, "block.hck"), "rb") as f:
            data = f.read()
        with open(os.path.join(HERE, "rgb24.blk"), "wb") as f:
            f.write(data[32:])


if __name__ == "__main__":
    main()
