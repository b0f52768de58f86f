#!/usr/bin/env python3
"""Serves the page folder on 127.0.0.1 only, with the build's precompressed
files: NAME.br or NAME.gz beside NAME goes out with its Content-Encoding when
the browser accepts it. Every answer carries an ETag and "no-cache", so a
browser (and the service worker's background update) asks again and gets a
304 when nothing changed; the service worker keeps the game for offline and
repeat starts.

  serve_page.py --root DIR [--port N] [--bytes-log FILE]     (N = 0 picks a free port)

--bytes-log appends "STATUS BYTES PATH" for each answer (header and body
bytes as sent), which the end-to-end test sums.

Prints one line "Serving DIR at http://127.0.0.1:PORT/" once listening.
"""
import argparse
import email.utils
import errno
import http.server
import os
import posixpath
import sys
import threading
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".svg": "image/svg+xml",
    ".css": "text/css; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
}
# Tried in this order when the browser accepts both.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    names = set()
    for part in (header or "").split(","):
        fields = part.strip().split(";")
        name = fields[0].strip().lower()
        q = 1.0
        for f in fields[1:]:
            f = f.strip()
            if f.startswith("q="):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            names.add(name)
    return names


class PageHandler(http.server.BaseHTTPRequestHandler):
    server_version = "sketchbloom-page"
    protocol_version = "HTTP/1.1"  # keeps connections open: one handshake for all files
    root = "."
    quiet = False
    bytes_log = None
    lock = threading.Lock()

    def end_headers(self):
        self.header_bytes = sum(len(b) for b in getattr(self, "_headers_buffer", [])) + 2
        super().end_headers()

    def account(self, status, body_bytes):
        if not self.bytes_log:
            return
        with self.lock, open(self.bytes_log, "a") as f:
            f.write("%d %d %s\n" % (status, getattr(self, "header_bytes", 0) + body_bytes, self.path))

    def log_message(self, fmt, *args):
        if not self.quiet:
            sys.stderr.write("%s %s\n" % (self.log_date_time_string(), fmt % args))

    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def local_path(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        # Only names inside the folder: no "..", no hidden files, no compressed twins asked for directly.
        parts = [p for p in posixpath.normpath(path).split("/") if p]
        if not parts or any(p.startswith(".") for p in parts):
            return None
        if parts[-1].endswith((".br", ".gz")):
            return None
        full = os.path.join(self.root, *parts)
        return full if os.path.isfile(full) else None

    def answer(self, body):
        full = self.local_path()
        if full is None:
            self.send_error(404, "Not found")
            self.account(404, 0)
            return
        send, encoding = full, None
        wanted = accepted(self.headers.get("Accept-Encoding"))
        for name, suffix in ENCODINGS:
            if name in wanted and os.path.isfile(full + suffix):
                send, encoding = full + suffix, name
                break
        st = os.stat(send)
        etag = '"%x-%x%s"' % (st.st_mtime_ns, st.st_size, "-" + encoding if encoding else "")
        compressible = any(os.path.isfile(full + s) for _, s in ENCODINGS)
        headers = {
            "Content-Type": TYPES.get(os.path.splitext(full)[1], "application/octet-stream"),
            "Cache-Control": "no-cache",
            "ETag": etag,
            "Last-Modified": email.utils.formatdate(st.st_mtime, usegmt=True),
            "X-Content-Type-Options": "nosniff",
        }
        if compressible:
            headers["Vary"] = "Accept-Encoding"
        if etag in [t.strip() for t in (self.headers.get("If-None-Match") or "").split(",")]:
            self.send_response(304)
            for k, v in headers.items():
                if k != "Content-Type":
                    self.send_header(k, v)
            self.end_headers()
            self.account(304, 0)
            return
        self.send_response(200)
        for k, v in headers.items():
            self.send_header(k, v)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(st.st_size))
        self.end_headers()
        sent = 0
        if body:
            with open(send, "rb") as f:
                while True:
                    chunk = f.read(64 * 1024)
                    if not chunk:
                        break
                    try:
                        self.wfile.write(chunk)
                    except (BrokenPipeError, ConnectionResetError):
                        break
                    sent += len(chunk)
        self.account(200, sent)


def main():
    parser = argparse.ArgumentParser(description="Serves the page folder on 127.0.0.1 only.")
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    parser.add_argument("--bytes-log", help="append the bytes of each answer to this file")
    opts = parser.parse_args()
    if not 0 <= opts.port <= 65535:
        print("web-serve: the port must be a number from 0 to 65535, not %d" % opts.port, file=sys.stderr)
        return 2
    PageHandler.root = os.path.abspath(opts.root)
    PageHandler.quiet = opts.quiet
    PageHandler.bytes_log = opts.bytes_log
    http.server.ThreadingHTTPServer.daemon_threads = True
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", opts.port), PageHandler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            print("web-serve: port %d is already in use on 127.0.0.1; pick another: web-serve.sh PORT" % opts.port,
                  file=sys.stderr)
        else:
            print("web-serve: cannot listen on 127.0.0.1:%d: %s" % (opts.port, e.strerror), file=sys.stderr)
        return 1
    print("Serving %s at http://127.0.0.1:%d/" % (PageHandler.root, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
