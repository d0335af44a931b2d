"""Watching a tape in the page (?replay=URL): a headless bot's tape, made at run time by the native
build, fetched by the page and played at 8x gives the native headless trace line for line (what
the platforms themselves say aside), with a pause by a tap on the game and a car followed by the
camera button on the way; the replay's buttons are large enough for a thumb and stay inside a
notch's safe area; a tape that is not one, one the server does not have, a path out of the site
and an address that is not a web one each end in a clear message on the page."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading

import phone

SEED = 4
# The tape's first frames only: the lobby and half a minute of the match. Native and WebAssembly
# builds use different maths libraries, whose last bits can send a long pile-up elsewhere late in a
# match (docs/platforms.md); the page's part is to play the tape as it is, which this much shows.
FRAMES = 2400
SAFE = 30  # CSS pixels of each side the page is told a notch covers
BROKEN = b'{"format":{"coins":10},"seed":3}\n{}\n'


def native_kurvo(build):
    """The desktop build beside the web one, release first."""
    root = os.path.dirname(os.path.abspath(build))
    for kind in ("release", "debug"):
        exe = os.path.join(root, kind, "kurvo")
        if os.access(exe, os.X_OK):
            return exe
    return None


def play_lines(lines):
    """A trace's lines of the tape's frames, without what the platform itself says, which is not
    play: its engine lines (the seed's, a browser that does not vibrate) and whether a vibration
    reached a device."""
    out = []
    for line in lines:
        if '"kind":"engine"' in line:
            continue
        line = re.sub(r',"rumble":(true|false)', "", line)
        try:
            frame = json.loads(line).get("frame", 0)
        except ValueError:
            continue
        if frame < FRAMES - 5:
            out.append(line)
    return out


def site_with_tapes(site, folder, tapes):
    """A copy of the page's folder (hard links where the file system allows) with `tapes` under replays/."""
    for base, _, names in os.walk(site):
        for name in names:
            src = os.path.join(base, name)
            dst = os.path.join(folder, os.path.relpath(src, site))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            try:
                os.link(src, dst)
            except OSError:
                shutil.copy2(src, dst)
    os.makedirs(os.path.join(folder, "replays"), exist_ok=True)
    for name, data in tapes.items():
        with open(os.path.join(folder, "replays", name), "wb") as f:
            f.write(data)


def run(t, check, browser, build, k):
    exe = native_kurvo(build)
    work = tempfile.mkdtemp(prefix="kurvo-web-replay-")
    state = {}

    def prepare():
        if not exe:
            raise t.Failure("no native build beside the web one (build/release or build/debug) to make the tape")
        tape, trace = os.path.join(work, "bot.tape"), os.path.join(work, "bot.jsonl")
        r = subprocess.run([exe, "--headless", "--bot", "--seed", str(SEED), "--data-dir", os.path.join(work, "data"),
                            "--record", tape, "--trace", trace], capture_output=True, text=True, timeout=600 * k)
        if r.returncode != 0:
            raise t.Failure(f"the native run that makes the tape failed: {r.stderr[-500:]}")
        with open(tape, "rb") as f:
            cut = b"".join(f.readlines()[:FRAMES + 1])
        tapes = {"bot.tape": cut, "broken.tape": BROKEN}
        with open(tape, "wb") as f:
            f.write(cut)
        r = subprocess.run([exe, "--headless", "--replay", tape, "--data-dir", os.path.join(work, "again"),
                            "--trace", trace], capture_output=True, text=True, timeout=600 * k)
        if r.returncode != 0:
            raise t.Failure(f"the native replay of the tape failed: {r.stderr[-500:]}")
        with open(trace) as f:
            state["expected"] = play_lines(f.read().splitlines())
        site = os.path.join(work, "site")
        site_with_tapes(os.path.join(build, "site"), site, tapes)
        server = t.served_and_kept.serve_web.make_server(site)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        state["server"] = server
        state["base"] = f"http://127.0.0.1:{server.server_port}/index.html?nosw&"

    def plays_to_the_native_trace():
        p = phone.Phone(t, browser, state["base"] + "trace&speed=8&replay=replays/bot.tape",
                        safe={"top": SAFE, "right": SAFE, "bottom": SAFE, "left": SAFE})
        page = p.page
        p.s.open()
        p.s.wait_event("the replay's first frames", lambda e: True, 90 * k)
        # Every button is a thumb's size and inside the safe area.
        rects = page.evaluate("""Array.from(document.querySelectorAll('#replay button')).map(b => {
            const r = b.getBoundingClientRect();
            return [b.dataset.key, r.left, r.top, r.right, r.bottom, innerWidth, innerHeight]; })""")
        if len(rects) < 6:
            raise t.Failure(f"the replay's buttons are missing: {rects}")
        for key, left, top, right, bottom, w, h in rects:
            if right - left < phone.MIN_TARGET or bottom - top < phone.MIN_TARGET:
                raise t.Failure(f"the {key} button is {right - left:.0f}x{bottom - top:.0f} CSS px")
            if left < SAFE or top < SAFE or right > w - SAFE or bottom > h - SAFE:
                raise t.Failure(f"the {key} button ({left:.0f},{top:.0f})-({right:.0f},{bottom:.0f}) leaves the "
                                f"safe area of {w}x{h}")
        button = {r[0]: ((r[1] + r[3]) / 2, (r[2] + r[4]) / 2) for r in rects}

        def said(text, since):
            return lambda: any(text in line for _, line, _ in page.console[since:])
        # A tap on the game pauses, the camera button follows a car, the pause button goes on: none
        # of it is in the trace.
        p.s.wait_event("a rival in the lobby", lambda e: e["kind"] == "match" and e.get("event") == "spawn" and
                       e.get("human") is False, 60 * k)
        since = len(page.console)
        p.s.tap(phone.LANDSCAPE[0] / 2, phone.LANDSCAPE[1] / 2)
        page.wait_for("a pause after a tap on the game", said("[replay] paused at frame", since), 20 * k)
        p.s.tap(*button["C"])
        page.wait_for("a car followed after a tap on the camera button", said("[replay] camera: following", since),
                      20 * k)
        p.s.tap(*button["Space"])
        page.wait_for("the end of the tape", lambda: page.evaluate(
            "(c => !!c && c.style.display === 'flex')(document.getElementById('closed'))"), 600 * k)
        page.pump(0.2)
        got = play_lines([line for _, line, _ in page.console if line.startswith("{") and '"kind"' in line])
        expected = state["expected"]
        if got != expected:
            at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
            raise t.Failure(f"the page's trace ({len(got)} lines) parts from the native one ({len(expected)}) at "
                            f"line {at + 1}: {got[at:at + 1]} against {expected[at:at + 1]}")
        p.close()

    def bad_tapes_are_said():
        cases = [("replays/broken.tape", "This replay cannot be played: /replay.tape:1: not a replay file"),
                 ("replays/none.tape", "This replay cannot be played: the server answered 404"),
                 ("../CMakeCache.txt", "This replay cannot be played: the server answered 404"),
                 ("javascript:alert(1)", "This replay cannot be played: not a web address")]
        for address, message in cases:
            p = phone.Phone(t, browser, state["base"] + "trace&replay=" + address)
            p.s.open()
            shown = lambda: p.page.evaluate("(n => n && n.style.display === 'block' && n.textContent)"
                                            "(document.getElementById('notice'))")
            text = p.page.wait_for(f"a message for the replay {address}", shown, 90 * k)
            if message not in text:
                raise t.Failure(f"for the replay {address} the page says {text!r}, not {message!r}")
            # The browser's own line for the answer the server gave is no fault of the page.
            errors = [e for e in p.page.errors if not e.startswith("log: Failed to load resource")]
            if errors:
                raise t.Failure(f"errors on the page for the replay {address}: {errors[:3]}")
            p.close()

    check("a replay's tape is made by the native build", prepare)
    check("a fetched replay plays at 8x to the native trace, its buttons thumb-sized in the safe area",
          plays_to_the_native_trace)
    check("a broken, missing or outside replay says so on the page", bad_tapes_are_said)
    if "server" in state:
        state["server"].shutdown()
    shutil.rmtree(work, ignore_errors=True)
