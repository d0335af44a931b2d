"""The page as it is served and kept: only the page's own files, compressed; a lobby of its own at
each launch; stored progress that keeps every value it can read; the icons a phone installs with;
a match that outlives a lost graphics context.

Called from run_web_tests.py with its check() and a context (browser, base address, Session)."""
import gzip
import http.client
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import serve_web  # noqa: E402

try:
    import brotli  # noqa: F401  (python3-brotli; without it a br body is checked by its size only)
except ImportError:
    brotli = None


class Failure(Exception):
    pass


class Context:
    """What the checks share with run_web_tests.py: the browser, the server, the first session."""

    def __init__(self, **fields):
        self.__dict__.update(fields)


def get(port, path, encodings="gzip, deflate, br"):
    """One raw request: `path` goes out exactly as written (no client-side clean-up of `..`)."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        conn.putrequest("GET", path, skip_accept_encoding=True)
        if encodings:
            conn.putheader("Accept-Encoding", encodings)
        conn.endheaders()
        r = conn.getresponse()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
    finally:
        conn.close()


def only_the_page_is_served(ctx):
    """Nothing of the build tree answers; the page's files do, with their types, compressed."""
    port, build = ctx.port, ctx.build
    if ctx.server.server_address[0] != "127.0.0.1":
        raise Failure(f"the server listens on {ctx.server.server_address[0]}, not on loopback only")
    lan = serve_web.make_server(ctx.site, 0, lan=True)
    wide = lan.server_address[0]
    lan.server_close()
    if wide != "0.0.0.0":
        raise Failure(f"--lan listens on {wide}, not on every interface")
    sources = [p for p in ("include-roots/engine/engine/core/Engine.cpp", "include-roots/app/app/main.cpp")
               if os.path.exists(os.path.join(build, p))]
    if not sources or not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        raise Failure("the build tree lacks the files this check asks for (CMakeCache.txt, include roots)")
    outside = ["/CMakeCache.txt", "/compile_commands.json", "/build.ninja", "/Makefile", "/page.stamp",
               "/test-menu.png", "/icon-maskable.svg"] + ["/" + p for p in sources] + [
        "/../CMakeCache.txt", "/%2e%2e/CMakeCache.txt", "/%2E%2E%2FCMakeCache.txt", "/site/../CMakeCache.txt",
        "/./index.html", "/index.html/", "/%2e%2e%2f%2e%2e%2fweb%2fsite%2findex.html",
        "/..%2fCMakeCache.txt", "/%252e%252e/CMakeCache.txt", "/kurvo.wasm.gz", "/kurvo.wasm%00.html",
        "/index.html%5c..%5cCMakeCache.txt", "/%ff"]
    answered = {}
    for path in outside:
        status, _, body = get(port, path)
        if status != 404:
            answered[path] = (status, body[:60])
    if answered:
        raise Failure(f"paths outside the page answered: {answered}")
    cache = open(os.path.join(build, "CMakeCache.txt"), "rb").read()
    types = {"/": "text/html", "/index.html": "text/html", "/kurvo.js": "text/javascript",
             "/kurvo.wasm": "application/wasm", "/kurvo.data": "application/octet-stream",
             "/manifest.webmanifest": "application/manifest+json", "/sw.js": "text/javascript",
             "/icon.svg": "image/svg+xml", "/icon-192.png": "image/png", "/apple-touch-icon.png": "image/png"}
    for path, kind in types.items():
        status, headers, body = get(port, path, encodings=None)
        if status != 200 or not headers.get("content-type", "").startswith(kind):
            raise Failure(f"{path}: {status} {headers.get('content-type')} (want 200 {kind})")
        if "content-encoding" in headers:
            raise Failure(f"{path} came compressed to a client that asked for no coding")
        if path.endswith(".wasm") and body != open(os.path.join(ctx.site, "kurvo.wasm"), "rb").read():
            raise Failure("kurvo.wasm differs from the built file")
        if cache[:200] in body:
            raise Failure(f"{path} carries the build's settings")
    sizes = {}
    for coding in ("gzip", "br"):
        status, headers, body = get(port, "/kurvo.wasm", encodings=coding)
        if status != 200 or headers.get("content-encoding") != coding:
            if coding == "br" and not os.path.exists(os.path.join(ctx.site, "kurvo.wasm.br")):
                continue  # no brotli on this machine: gzip only
            raise Failure(f"kurvo.wasm asked with {coding}: {status}, Content-Encoding "
                          f"{headers.get('content-encoding')!r}")
        if "accept-encoding" not in headers.get("vary", "").lower():
            raise Failure("a compressed answer without Vary: Accept-Encoding (caches would mix them up)")
        plain = open(os.path.join(ctx.site, "kurvo.wasm"), "rb").read()
        unpacked = gzip.decompress(body) if coding == "gzip" else (brotli.decompress(body) if brotli else None)
        if unpacked is not None and unpacked != plain:
            raise Failure(f"the {coding} body of kurvo.wasm is not the file")
        sizes[coding] = len(body)
        if len(body) > 0.6 * len(plain):
            raise Failure(f"the {coding} body of kurvo.wasm is {len(body)} of {len(plain)} bytes")
    first_load_over_a_phone_network(ctx)
    ctx.figures["wasm_bytes_sent"] = sizes


def first_load_over_a_phone_network(ctx):
    """A first visit (a new profile: no cache, no offline copy) over a phone's network, 9 Mbit/s
    with 165 ms round trips: the time to the menu's first frame, and the bodies the browser got."""
    import cdp
    browser = cdp.Browser(ctx.browser_binary)
    try:
        # No service worker: its own downloads would pass outside the page's emulated network (and
        # fill the cache the page then reads); the page registers it only once the game runs.
        s = ctx.Session(browser, ctx.base + "?trace&seed=5&nosw")
        s.page.call("Network.enable")
        rate = 9e6 / 8  # bytes a second
        s.page.call("Network.emulateNetworkConditions",
                    {"offline": False, "latency": 165, "downloadThroughput": rate, "uploadThroughput": rate})
        s.open()
        menu = s.wait_event("the main menu over a phone's network", ctx.is_menu, 120 * ctx.k)
        origin = s.page.evaluate("performance.timeOrigin")
        ctx.figures["first_menu_ms_9mbps"] = round(menu["_stamp"] - origin)
        got = json.loads(s.page.evaluate(
            "JSON.stringify(performance.getEntriesByType('resource').filter(e => /kurvo\\.(wasm|data|js)$/"
            ".test(e.name)).map(e => [e.name.split('/').pop(), e.encodedBodySize, e.decodedBodySize]))"))
        if len(got) < 3:
            raise Failure(f"the browser's resource timing lists {got}, not the game's three files")
        for name, encoded, decoded in got:
            if not decoded or encoded >= 0.8 * decoded:
                raise Failure(f"the browser received {name} uncompressed ({encoded} of {decoded} bytes)")
        if s.page.errors:
            raise Failure("console errors on the first visit: " + "; ".join(s.page.errors[:5]))
    finally:
        browser.close()


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", data[16:24])


def installs_with_its_icons(ctx):
    """The manifest names an id and PNG icons of 192 and 512 px (one maskable); the page an
    apple-touch-icon; each is a PNG of its size, and the offline copy holds them."""
    _, _, body = get(ctx.port, "/manifest.webmanifest", encodings=None)
    manifest = json.loads(body)
    if not manifest.get("id"):
        raise Failure("the manifest has no id")
    want = {("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")}
    have = set()
    for icon in manifest.get("icons", []):
        if icon.get("type") != "image/png":
            continue
        status, _, data = get(ctx.port, "/" + icon["src"], encodings=None)
        w, h = map(int, icon["sizes"].split("x"))
        if status != 200 or png_size(data) != (w, h):
            raise Failure(f"{icon['src']}: {status}, {png_size(data)} (want a {w}x{h} PNG)")
        for purpose in icon.get("purpose", "any").split():
            have.add((icon["sizes"], purpose))
    if not want <= have:
        raise Failure(f"the manifest lacks PNG icons {sorted(want - have)}")
    # A maskable icon fills its corners (a mask may cut anywhere outside the middle).
    _, _, data = get(ctx.port, "/icon-maskable-512.png", encodings=None)
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from png import read_png
    rows = read_png(data)
    for x, y in ((0, 0), (511, 0), (0, 511), (511, 511)):
        if len(rows[y][x]) > 3 and rows[y][x][3] < 255:
            raise Failure(f"the maskable icon is see-through at its corner {x},{y}")
    touch = ctx.session.page.evaluate(
        "(document.querySelector('link[rel=apple-touch-icon]') || {}).href || ''")
    status, _, data = get(ctx.port, urllib.parse.urlparse(touch).path or "/missing", encodings=None)
    if status != 200 or not png_size(data):
        raise Failure(f"no apple-touch-icon PNG ({touch!r}: {status})")
    cached = ctx.session.page.evaluate(
        "caches.keys().then(k => Promise.all(k.map(n => caches.open(n).then(c => c.keys()))))"
        ".then(l => l.flat().map(r => r.url.split('/').pop()).join(','))")
    missing = [n for n in ("icon-192.png", "icon-512.png", "icon-maskable-512.png", "apple-touch-icon.png")
               if n not in (cached or "").split(",")]
    if missing:
        raise Failure(f"the offline copy lacks {missing} (cached: {cached})")


def joined(session, since, count):
    """The first `count` "N/10 NAME joined!" lines of the lobby after `since`."""
    names = []

    def enough():
        names[:] = [e["text"] for e in session.events()[since:]
                    if e["kind"] == "text" and e["path"].endswith("Lobby/Card/Joined")]
        return len(names) >= count
    session.page.wait_for(f"{count} rivals joining the lobby", enough, 60 * session.k)
    return names[:count]


def first_seed(session):
    """The seed the page's game said it took: the first line of its trace."""
    first = session.wait_event("the seed line", lambda e: e["kind"] == "engine", 90 * session.k)
    if not first["text"].startswith("[app] seed "):
        raise Failure(f"the trace's first engine line is not the seed: {first['text']!r}")
    if session.trace[0] is not first:
        raise Failure(f"the seed is not the trace's first line: {session.trace[0]}")
    return first["text"].split()[2]


def each_launch_fills_a_new_lobby(ctx):
    """Two launches without a seed take different seeds and fill different lobbies; ?seed= with the
    first one's seed fills the same lobby as it."""
    lobbies, seeds = [], []
    for query in ("?trace", "?trace", None):
        s = ctx.Session(ctx.browser, ctx.base + (query or f"?trace&seed={seeds[0]}"))
        s.k = ctx.k
        s.open()
        seeds.append(first_seed(s))
        menu = s.wait_event("the main menu", ctx.is_menu, 90 * ctx.k)
        s.wait_event("the menu's first second", lambda e: e["kind"] == "probe" and e["t"] > menu["t"] + 1.5,
                     20 * ctx.k)
        since = len(s.trace)
        s.tap(*ctx.play)
        lobbies.append(joined(s, since, 4))
        s.page.call("Page.close")
    if seeds[0] == seeds[1] or lobbies[0] == lobbies[1]:
        raise Failure(f"two launches without a seed: seeds {seeds[:2]}, lobbies {lobbies[:2]}")
    if seeds[2] != seeds[0] or lobbies[2] != lobbies[0]:
        raise Failure(f"?seed={seeds[0]} filled {lobbies[2]}, the launch it came from {lobbies[0]}")
    ctx.figures["lobbies"] = lobbies


def stored_progress_keeps_what_it_can(ctx):
    """A stored entry the game cannot read (2^40) is left out alone with one line, and the coins and
    the name stay; a snapshot that is not JSON is kept aside, with one notice to the player."""
    s0 = ctx.session
    original = s0.page.evaluate("localStorage.getItem('kurvo.settings')")
    if not original:
        raise Failure("nothing stored to start from")
    values = json.loads(original)["values"]

    def reopen(stored, what, named=True):
        s0.page.evaluate(f"localStorage.setItem('kurvo.settings', {json.dumps(stored)})")
        s = ctx.Session(ctx.browser, ctx.base + "?trace&seed=3")
        s.k = ctx.k
        s.open()
        menu = s.wait_event(f"the main menu {what}", ctx.is_menu, 90 * ctx.k)
        name = s.wait_event(f"the name field {what}", lambda e: e["kind"] == "text" and
                            e["path"].endswith("NameField/Text"), 10 * ctx.k) if named else {"text": ""}
        lines = [e["text"] for e in s.trace if e["kind"] == "engine" and e["text"].startswith("[prefs]")]
        notice = s.page.evaluate("getComputedStyle(document.getElementById('notice')).display + '|' + "
                                 "document.getElementById('notice').textContent")
        errors = list(s.page.errors)
        s.page.call("Page.close")
        return menu["text"], name["text"], lines, notice.split("|", 1), errors

    try:
        foreign = dict(values, Foreign=2 ** 40)
        coins, name, lines, (shown, text), errors = reopen(
            json.dumps({"kurvo-settings": 1, "values": foreign}), "with one foreign entry")
        if (coins, name) != (ctx.state["coins"], ctx.state["name"]):
            raise Failure(f"one foreign entry lost the progress: {coins} coins and name {name!r}, stored "
                          f"{ctx.state['coins']} and {ctx.state['name']!r}")
        if len(lines) != 1 or "Foreign" not in lines[0]:
            raise Failure(f"want one [prefs] line naming the foreign entry, got {lines}")
        if shown != "none" or errors:
            raise Failure(f"a notice ({text!r}) or errors ({errors}) for an entry left out")

        s0.page.evaluate("Object.keys(localStorage).filter(k => k.includes('.damaged-'))"
                         ".forEach(k => localStorage.removeItem(k))")
        coins, name, lines, (shown, text), errors = reopen("{\"kurvo-settings\":1,\"values\":{\"Coi", "after bad JSON",
                                                        named=False)
        if shown == "none" or "could not be read" not in text:
            raise Failure(f"no notice that the saved progress could not be read (notice {shown} {text!r})")
        aside = s0.page.evaluate("Object.keys(localStorage).filter(k => k.startsWith('kurvo.settings.damaged-'))"
                                 ".map(k => localStorage.getItem(k)).join('|')")
        if aside != "{\"kurvo-settings\":1,\"values\":{\"Coi":
            raise Failure(f"the unreadable snapshot was not kept aside as it was: {aside!r}")
        if len([line for line in lines if "unreadable" in line]) != 1:
            raise Failure(f"want one [prefs] line about the unreadable snapshot, got {lines}")
    finally:
        s0.page.evaluate(f"localStorage.setItem('kurvo.settings', {json.dumps(original)})")


def distinct_colours(rows):
    return len({tuple(v >> 4 for v in c) for row in rows[::4] for c in row[::4]})


def lost_graphics_come_back(ctx):
    """The browser takes the WebGL context away mid-match and gives it back: while it is gone the
    game clock waits; then the match is drawn again, in its pause dialog, and RESUME plays on."""
    s = ctx.Session(ctx.browser, ctx.base + "?trace&seed=5")
    s.k = ctx.k
    try:
        s.open()
        menu = s.wait_event("the main menu", ctx.is_menu, 90 * ctx.k)
        s.wait_event("the menu's first second", lambda e: e["kind"] == "probe" and e["t"] > menu["t"] + 1.5,
                     20 * ctx.k)
        since = len(s.trace)
        s.tap(*ctx.play)
        go = s.wait_event("the match begins", lambda e: e["kind"] == "screen" and e["op"] == "ActivateGameHUDPanel"
                          and e["flag"] is True, 40 * ctx.k, since=since)
        s.wait_event("a second of the match", lambda e: e["kind"] == "probe" and e["t"] > go["t"] + 1.0,
                     20 * ctx.k, since=since)
        since = len(s.trace)
        s.page.evaluate("window.kurvoLoseContext = document.getElementById('canvas').getContext('webgl2')"
                        ".getExtension('WEBGL_lose_context'); window.kurvoLoseContext.loseContext(); true")
        lost = s.wait_event("the game hears of the lost context", lambda e: e["kind"] == "engine" and
                            "context lost" in e["text"], 10 * ctx.k, since=since)
        # Thirty of the page's animation frames go by without a context.
        s.page.evaluate("new Promise(r => { let n = 0; const f = () => ++n >= 30 ? r(true) : "
                        "requestAnimationFrame(f); requestAnimationFrame(f); })")
        s.events()
        at_loss = len(s.trace)
        s.page.evaluate("window.kurvoLoseContext.restoreContext(); true")
        back = s.wait_event("the graphics made again", lambda e: e["kind"] == "engine" and
                            "made again" in e["text"], 20 * ctx.k, since=since)
        ran = [e for e in s.trace[since:at_loss] if e["kind"] == "probe"]
        if ran:
            raise Failure(f"frames ran while the context was lost: {ran[:3]}")
        if back["t"] - lost["t"] > 0.2:
            raise Failure(f"the game clock went on from {lost['t']:.2f} to {back['t']:.2f} s without graphics")
        s.wait_event("the pause dialog after the context came back", lambda e: e["kind"] == "screen" and
                     e["op"] == "ActivatePauseDialog" and e["flag"] is True, 10 * ctx.k, since=since)
        s.wait_event("a frame drawn after it", lambda e: e["kind"] == "probe", 10 * ctx.k, since=len(s.trace))
        rows = ctx.screenshot(s, "test-context-restored.png")
        colours = distinct_colours(rows)
        total = len(rows) * len(rows[0])
        panel = sum(ctx.near(c, ctx.PANEL_BLUE, 30) for row in rows for c in row) / total
        if colours < 40 or panel < 0.1:
            raise Failure(f"after the context came back the page shows {colours} colours and "
                          f"{100 * panel:.0f}% of the dialog's blue: not the paused match")
        resume = ctx.play_button(rows)
        since = len(s.trace)
        s.tap(*resume[:2])
        closed = s.wait_event("the pause dialog closed by RESUME", lambda e: e["kind"] == "screen" and
                              e["op"] == "ActivatePauseDialog" and e["flag"] is False, 10 * ctx.k, since=since)
        s.wait_event("the match playing on", lambda e: e["kind"] == "probe" and e["t"] > closed["t"] + 0.5,
                     20 * ctx.k, since=since)
        if s.page.errors:
            raise Failure("console errors: " + "; ".join(s.page.errors[:5]))
    finally:
        s.page.call("Page.close")


def waits_for_the_package_lock(ctx):
    """scripts/web.sh's installs wait for a package lock that another install holds, a bounded
    time, saying so, and go on once it is let go."""
    if not shutil.which("fuser"):
        raise Failure("fuser is missing (psmisc; scripts/web.sh installs it)")
    with tempfile.TemporaryDirectory(prefix="kurvo-lock-") as folder:
        lock = os.path.join(folder, "lock-frontend")
        open(lock, "w").close()
        # Another install: a process that keeps the lock file open until told to stop.
        holder = subprocess.Popen([sys.executable, "-c", "import sys; f = open(sys.argv[1]); print('held', flush=True); "
                                   "sys.stdin.read()", lock], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

        def wait(bound, **kw):
            env = dict(os.environ, APT_LOCK_FILES=lock, LOCK_WAIT=str(bound), SUDO="")
            return subprocess.Popen(["bash", "-c", "source scripts/apt-lock.sh && apt_wait"], cwd=ROOT, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, **kw)
        try:
            holder.stdout.readline()
            gave_up = wait(0)
            said = gave_up.communicate(timeout=60)[1]
            if gave_up.returncode != 1 or "waiting" not in said or "still held" not in said:
                raise Failure(f"with the lock held past the bound: status {gave_up.returncode}, said {said!r}")
            waiting = wait(120)
            # Let go once it has said that it waits; it then goes on by itself.
            first = waiting.stderr.readline()
            if "waiting" not in first:
                raise Failure(f"no word of the wait: {first!r}")
            holder.stdin.close()
            holder.wait(timeout=30)
            rest = waiting.communicate(timeout=60)[1]
            if waiting.returncode != 0 or rest:
                raise Failure(f"after the lock was let go: status {waiting.returncode}, said {rest!r}")
        finally:
            if holder.poll() is None:
                holder.kill()
                holder.wait()


def add_checks(check, ctx):
    """`check` runs each step on its own: one that fails does not skip the others."""
    check("only the page's own files are served, compressed, on loopback", lambda: only_the_page_is_served(ctx))
    check("installs with PNG icons (maskable too), an apple-touch-icon and an id",
          lambda: installs_with_its_icons(ctx))
    check("stored progress keeps every value it can read", lambda: stored_progress_keeps_what_it_can(ctx))
    check("each launch fills a new lobby; ?seed= repeats one", lambda: each_launch_fills_a_new_lobby(ctx))
    check("a lost graphics context comes back to the paused match", lambda: lost_graphics_come_back(ctx))
    check("scripts/web.sh waits for a package lock another install holds", lambda: waits_for_the_package_lock(ctx))
