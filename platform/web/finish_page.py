#!/usr/bin/env python3
"""Finishes the page folder after the link: copies the shell, the manifest,
the service worker and the icons from web/, names the build version (a hash
of every file the page caches) in index.html and sw.js together with the
files' sizes (for the download bar), and writes NAME.br (brotli -q 11) and
NAME.gz (gzip -9) beside every file that compression makes smaller by at
least 1 KB.

  finish_page.py --web web/ --page build/web/page [--stamp FILE]
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys

# The game's files, loaded by the page itself (the sizes go to the bar).
GAME = ("sketchbloom.js", "sketchbloom.wasm", "sketchbloom.data")
COPIED = ("one-tab.js", "manifest.webmanifest", "icons/icon-192.png", "icons/icon-512.png", "icons/favicon-32.png")
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest")


def fail(text):
    print("finish_page: " + text, file=sys.stderr)
    sys.exit(1)


def fill(template, values, name):
    for key, value in values.items():
        marker = "@" + key + "@"
        if marker not in template:
            fail("%s has no %s" % (name, marker))
        template = template.replace(marker, value)
    return template


def write_if_changed(path, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    if os.path.isfile(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def compress(path, tools):
    size = os.path.getsize(path)
    for suffix, command in ((".br", [tools["brotli"], "-q", "11", "-c", path]),
                            (".gz", [tools["gzip"], "-9", "-n", "-c", path])):
        out = path + suffix
        if os.path.isfile(out) and os.path.getmtime(out) >= os.path.getmtime(path):
            continue
        data = subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout
        if len(data) + 1024 <= size:
            with open(out, "wb") as f:
                f.write(data)
        elif os.path.isfile(out):
            os.remove(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True, help="the page's sources (web/)")
    parser.add_argument("--page", required=True, help="the page folder with the linked game")
    parser.add_argument("--stamp")
    opts = parser.parse_args()

    tools = {name: shutil.which(name) for name in ("brotli", "gzip")}
    for name, where in tools.items():
        if not where:
            fail("%s is not installed (bash scripts/setup.sh installs it)" % name)
    for name in GAME:
        if not os.path.isfile(os.path.join(opts.page, name)):
            fail("%s is missing in %s" % (name, opts.page))

    os.makedirs(os.path.join(opts.page, "icons"), exist_ok=True)
    for name in COPIED:
        with open(os.path.join(opts.web, name), "rb") as f:
            write_if_changed(os.path.join(opts.page, name), f.read())
    with open(os.path.join(opts.web, "index.html"), encoding="utf-8") as f:
        shell = f.read()
    with open(os.path.join(opts.web, "sw.js"), encoding="utf-8") as f:
        worker = f.read()

    sizes = {name: os.path.getsize(os.path.join(opts.page, name)) for name in GAME}
    # The big icons are for installing, which fetches them itself: the worker
    # keeps what a start needs.
    cached = ["./"] + list(GAME) + [n for n in COPIED if n not in ("icons/icon-192.png", "icons/icon-512.png")]
    digest = hashlib.sha256()
    digest.update(shell.encode("utf-8"))
    digest.update(worker.encode("utf-8"))
    digest.update(json.dumps(cached).encode("utf-8"))
    for name in GAME + COPIED:
        with open(os.path.join(opts.page, name), "rb") as f:
            digest.update(name.encode("utf-8") + b"\0" + f.read())
    version = digest.hexdigest()[:16]

    values = {"SB_VERSION": version, "SB_SIZES": json.dumps(sizes, sort_keys=True)}
    write_if_changed(os.path.join(opts.page, "index.html"), fill(shell, values, "web/index.html"))
    write_if_changed(os.path.join(opts.page, "sw.js"),
                     fill(worker, {"SB_VERSION": version, "SB_FILES": json.dumps(cached)}, "web/sw.js"))

    for name in os.listdir(opts.page):
        path = os.path.join(opts.page, name)
        if os.path.isfile(path) and name.endswith(COMPRESSED):
            compress(path, tools)
    if opts.stamp:
        write_if_changed(opts.stamp, version + "\n")
    print("finish_page: version %s" % version)
    return 0


if __name__ == "__main__":
    sys.exit(main())
