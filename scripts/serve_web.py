#!/usr/bin/env python3
"""Serves the web build's page folder (build/web/site) and nothing else.

    scripts/serve_web.py [SITE] [--port 8080] [--lan]

Only the regular files found in SITE when the server starts are answered; every other path
(anything of the build tree beside it, a link out of the folder, `..` in any spelling) is 404.
A file with a precompressed copy beside it (`kurvo.wasm.br`, `kurvo.wasm.gz`) is sent as that
copy with its Content-Encoding when the browser accepts it. Loopback only unless --lan."""
import argparse
import http.server
import os
import posixpath
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
}
# Best first: brotli is the smaller of the two.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
# The page and its service worker are looked at again on every visit, so a new build is found.
REVALIDATE = {"index.html", "sw.js", "manifest.webmanifest"}


def site_files(site):
    """{url path: file} for every regular file under `site` that stays inside it."""
    root = os.path.realpath(site)
    files = {}
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(folder, d))]
        for name in names:
            full = os.path.join(folder, name)
            if os.path.islink(full) or not os.path.isfile(full):
                continue
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            files["/" + rel] = full
    return files


def accepted(header):
    """The content codings an Accept-Encoding header allows (q=0 refuses one)."""
    codings = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = 1.0
        for p in params.split(";"):
            key, _, value = p.strip().partition("=")
            if key == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            codings.add(name.strip().lower())
    return codings


def make_handler(site):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "kurvo"
        sys_version = ""

        def log_message(self, *args):
            if getattr(self.server, "verbose", False):
                super().log_message(*args)

        def resolve(self, files):
            """The file for the request's path, or None. The path is decoded once and must name a
            file of the site exactly: no `..`, no `.`, no doubled or trailing slash."""
            raw = self.path.split("?", 1)[0].split("#", 1)[0]
            path = urllib.parse.unquote(raw, errors="strict") if "%" in raw else raw
            if path == "/":
                path = "/index.html"
            if "\\" in path or "\0" in path or posixpath.normpath(path) != path:
                return None
            return files.get(path)

        def send_file(self, head):
            # Looked up afresh for each request, so that a rebuild while serving is served.
            files = site_files(site)
            try:
                path = self.resolve(files)
            except UnicodeDecodeError:
                path = None
            # The compressed copies are sent only in place of their file, never by their own name.
            if path is None or path.endswith((".gz", ".br")) and path[:-3] in files.values():
                self.send_error(404)
                return
            name = os.path.basename(path)
            ext = os.path.splitext(name)[1]
            body_path, coding = path, None
            allowed = accepted(self.headers.get("Accept-Encoding"))
            for enc, suffix in ENCODINGS:
                if enc in allowed and os.path.isfile(path + suffix):
                    body_path, coding = path + suffix, enc
                    break
            try:
                with open(body_path, "rb") as f:
                    body = f.read()
            except OSError:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
            self.send_header("Content-Length", str(len(body)))
            if coding:
                self.send_header("Content-Encoding", coding)
            if any(os.path.isfile(path + s) for _, s in ENCODINGS):
                self.send_header("Vary", "Accept-Encoding")
            self.send_header("Cache-Control", "no-cache" if name in REVALIDATE else "max-age=300")
            self.send_header("X-Content-Type-Options", "nosniff")
            self.end_headers()
            if not head:
                self.wfile.write(body)

        def do_GET(self):
            self.send_file(head=False)

        def do_HEAD(self):
            self.send_file(head=True)

    return Handler


def make_server(site, port=0, lan=False):
    """A threading server of `site` on loopback (every interface with `lan`), not yet started."""
    if not os.path.isfile(os.path.join(site, "index.html")):
        raise FileNotFoundError(f"{site}/index.html is missing (run scripts/web.sh)")
    address = "0.0.0.0" if lan else "127.0.0.1"
    return http.server.ThreadingHTTPServer((address, port), make_handler(site))


def main():
    ap = argparse.ArgumentParser(description="serves the web build's page folder")
    ap.add_argument("site", nargs="?", default="build/web/site")
    ap.add_argument("--port", type=int, default=int(os.environ.get("PORT", "8080")))
    ap.add_argument("--lan", action="store_true", help="every interface (a phone on the same network)")
    args = ap.parse_args()
    try:
        server = make_server(args.site, args.port, args.lan)
    except (FileNotFoundError, OSError) as e:
        print(f"[web] {e}", file=sys.stderr)
        return 2
    server.verbose = True
    host = "<this machine's address>" if args.lan else "localhost"
    print(f"[web] serving {args.site} on http://{host}:{server.server_port}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
