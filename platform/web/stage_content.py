#!/usr/bin/env python3
"""Stages the content the page packs: levels and service settings with their
JSON written compactly (numbers as the shortest text that reads back as the
same 32-bit float, which is how the game reads them), and the font cut down to
the characters a game text can hold (fontTools, when installed; otherwise the
whole font): Latin-1, punctuation, arrows, and every other character the
game's sources spell in a string (as UTF-8 escapes or as themselves)."""
import argparse
import json
import re
import shutil
import struct
import sys
from pathlib import Path

FONT = "fonts/DejaVuSans-Bold.ttf"
# For texts made at run time (numbers, names): Latin-1, punctuation, the euro, arrows.
UNICODES = "U+0020-007E,U+00A0-00FF,U+2010-205E,U+20AC,U+2190-21FF"
ESCAPES = re.compile(r"(?:\\x[0-9A-Fa-f]{2})+")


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


def copy_tree(source: Path, out: Path, skip=()) -> None:
    for path in sorted(source.rglob("*")):
        if not path.is_file() or path.relative_to(source).parts[0] in skip:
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


def characters_in_sources(folders) -> set:
    """Code points above ASCII that the sources write in their strings."""
    found = set()
    for folder in folders:
        for path in sorted(Path(folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            found.update(ord(c) for c in text if ord(c) > 0x7F and c != "\ufffd")
            for run in ESCAPES.findall(text):
                data = bytes(int(h, 16) for h in run.split("\\x")[1:])
                found.update(ord(c) for c in data.decode("utf-8", errors="ignore") if ord(c) > 0x7F)
    return found


def stage_font(source: Path, target: Path, extra: set) -> str:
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
    options.drop_tables += ["FFTM"]  # a font editor's timestamps
    font = subset.load_font(str(source), options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=set(subset.parse_unicodes(UNICODES)) | extra)
    subsetter.subset(font)
    subset.save_font(font, str(target), options)
    symbols = " ".join(f"U+{c:04X}" for c in sorted(extra) if c > 0xFF)
    return "cut to the game's characters" + (f", with {symbols} from the sources" if symbols else "")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--content", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--stamp", type=Path)
    parser.add_argument("--sources", nargs="*", default=[], help="folders whose strings the font must cover")
    args = parser.parse_args()
    if args.out.exists():
        shutil.rmtree(args.out)
    # levels/src holds the drawings the levels were made from, for the tools only.
    copy_tree(args.content / "levels", args.out / "levels", skip=("src",))
    copy_tree(args.content / "config", args.out / "config")
    how = stage_font(args.content / FONT, args.out / FONT, characters_in_sources(args.sources))
    shutil.copyfile(args.content / "fonts" / "LICENSE-DejaVu.txt", args.out / "fonts" / "LICENSE-DejaVu.txt")
    size = sum(p.stat().st_size for p in args.out.rglob("*") if p.is_file())
    print(f"page content: {size // 1024} KB in {args.out} (font: {how})")
    if args.stamp:
        args.stamp.write_text("")
    return 0


if __name__ == "__main__":
    sys.exit(main())
