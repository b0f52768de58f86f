#!/usr/bin/env python3
"""Draws the page's icons from a level's finished picture (the contactsheet
tool renders it): web/icons/icon-192.png and icon-512.png (maskable: the page
colour to the edges, the picture inside the middle 60 %, the safe circle of a
round mask) and favicon-32.png (the picture alone on a clear background).

  python3 scripts/web-icons.py --contactsheet build/release/tools/contactsheet/contactsheet [--level flower]

The icons are kept in the repository; run this again only to change them.
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

BACKGROUND = (0xF6, 0xF3, 0xEC)  # the page's background and theme colour
SHARE = 0.6


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("%s: not a PNG" % path)
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 6:
                raise SystemExit("%s: expected 8-bit RGBA, got depth %d colour type %d" % (path, depth, colour))
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def picture(tool, levels, level, size, work):
    """The level's picture, size x size RGBA rows."""
    src = os.path.join(levels, level + ".json")
    with open(src) as f:
        doc = json.load(f)
    doc["icon"] = "icon-out/%s-%d.png" % (level, size)
    copy = os.path.join(work, "levels", level + ".json")
    with open(copy, "w") as f:
        json.dump(doc, f)
    subprocess.run([tool, "--level", copy, "--icons", "--icon-size", str(size), "--out",
                    os.path.join(work, "sheet.png")], check=True, stdout=subprocess.DEVNULL)
    w, h, rows = read_png(os.path.join(work, "levels", doc["icon"]))
    assert w == size and h == size
    return rows


def maskable(tool, levels, level, size, work):
    inner = int(round(size * SHARE))
    pic = picture(tool, levels, level, inner, work)
    rows = [bytearray(BACKGROUND * size) for _ in range(size)]
    for r in rows:
        for x in range(size):
            r[4 * x:4 * x + 4] = bytes(BACKGROUND + (255,))
    off = (size - inner) // 2
    for y in range(inner):
        for x in range(inner):
            sr, sg, sb, sa = pic[y][4 * x:4 * x + 4]
            d = rows[off + y]
            i = 4 * (off + x)
            for c, s in enumerate((sr, sg, sb)):
                d[i + c] = (s * sa + d[i + c] * (255 - sa) + 127) // 255
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--contactsheet", required=True)
    parser.add_argument("--level", default="flower")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--content", default=os.path.join(root, "content"))
    parser.add_argument("--out", default=os.path.join(root, "web", "icons"))
    opts = parser.parse_args()
    os.makedirs(opts.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="web-icons-")
    try:
        shutil.copytree(os.path.join(opts.content, "levels"), os.path.join(work, "levels"))
        levels = os.path.join(opts.content, "levels")
        for size in (192, 512):
            write_png(os.path.join(opts.out, "icon-%d.png" % size), size, size,
                      maskable(opts.contactsheet, levels, opts.level, size, work))
        write_png(os.path.join(opts.out, "favicon-32.png"), 32, 32,
                  picture(opts.contactsheet, levels, opts.level, 32, work))
    finally:
        shutil.rmtree(work)
    print("web-icons: icons of level %s in %s" % (opts.level, opts.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
