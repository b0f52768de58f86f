#!/usr/bin/env python3
"""Stages the content the page packs: levels and service settings with their
JSON written compactly (numbers as the shortest text that reads back as the
same 32-bit float, which is how the game reads them), and the font cut down to
the characters a game text can hold (fontTools, when installed; otherwise the
whole font)."""
import argparse
import json
import shutil
import struct
import sys
from pathlib import Path

FONT = "fonts/DejaVuSans-Bold.ttf"
# Latin-1, punctuation, arrows, shapes, symbols and dingbats (the interface's arrows and crosses).
UNICODES = "U+0020-007E,U+00A0-00FF,U+2000-206F,U+2190-21FF,U+25A0-25FF,U+2600-27BF"


def as_float32(x: float) -> float:
    return struct.unpack("<f", struct.pack("<f", x))[0]


def shortest(x: float) -> float:
    """The shortest decimal with the same 32-bit float value."""
    if x != x or x in (float("inf"), float("-inf")) or abs(x) > 3.4e38:
        return x
    target = as_float32(x)
    for digits in range(1, 10):
        candidate = float(f"{x:.{digits}g}")
        if as_float32(candidate) == target:
            return candidate
    return x


def compact(value):
    if isinstance(value, float):
        return shortest(value)
    if isinstance(value, list):
        return [compact(v) for v in value]
    if isinstance(value, dict):
        return {k: compact(v) for k, v in value.items()}
    return value


def copy_tree(source: Path, out: Path) -> None:
    for path in sorted(source.rglob("*")):
        if not path.is_file():
            continue
        target = out / path.relative_to(source)
        target.parent.mkdir(parents=True, exist_ok=True)
        if path.suffix == ".json":
            with path.open(encoding="utf-8") as f:
                data = json.load(f)
            with target.open("w", encoding="utf-8") as f:
                json.dump(compact(data), f, ensure_ascii=False, separators=(",", ":"))
        else:
            shutil.copyfile(path, target)


def stage_font(source: Path, target: Path) -> str:
    target.parent.mkdir(parents=True, exist_ok=True)
    try:
        from fontTools import subset
    except ImportError:
        shutil.copyfile(source, target)
        return "whole font (install fonttools to cut it down)"
    options = subset.Options()
    options.layout_features = ["kern"]
    options.legacy_kern = True
    options.hinting = False
    options.name_IDs = ["*"]  # keeps the licence and names
    font = subset.load_font(str(source), options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=subset.parse_unicodes(UNICODES))
    subsetter.subset(font)
    subset.save_font(font, str(target), options)
    return "cut to the game's characters"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--content", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--stamp", type=Path)
    args = parser.parse_args()
    if args.out.exists():
        shutil.rmtree(args.out)
    for folder in ("levels", "config"):
        copy_tree(args.content / folder, args.out / folder)
    how = stage_font(args.content / FONT, args.out / FONT)
    shutil.copyfile(args.content / "fonts" / "LICENSE-DejaVu.txt", args.out / "fonts" / "LICENSE-DejaVu.txt")
    size = sum(p.stat().st_size for p in args.out.rglob("*") if p.is_file())
    print(f"page content: {size // 1024} KB in {args.out} (font: {how})")
    if args.stamp:
        args.stamp.write_text("")
    return 0


if __name__ == "__main__":
    sys.exit(main())
