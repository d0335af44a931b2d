#!/usr/bin/env python3
"""The web build in a real browser: Debian's chromium, headless, with a phone's viewport
(844x390 CSS pixels at device pixel ratio 3) and touch. Plays through the page as a player
would and reads the game's trace on the browser's console (?trace).

Every wait is bounded and names what did not happen. Prints one JSON line of figures at the end
(time to the first menu frame, frames per second in the menu and in a match)."""
import argparse
import base64
import json
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
from name_scripts import check_name_scripts  # noqa: E402
import phone  # noqa: E402
import replay  # noqa: E402
import served_and_kept  # noqa: E402
from png import read_png  # noqa: E402

VIEW_W, VIEW_H, RATIO = 844, 390, 3
# The menu's colours (ART.md): the PLAY button's orange, the panels' dark blue, the sky's blue.
PLAY_ORANGE = (255, 125, 30)
PANEL_BLUE = (30, 38, 62)
SKY_BLUE = (120, 165, 235)


class Failure(Exception):
    pass


def near(c, ref, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(c, ref))


def tree_cpu_seconds(pid):
    """CPU time (user and system) of a process and every process under it, from /proc: the
    browser's renderer and its GPU process (SwiftShader draws there) included."""
    ticks = os.sysconf("SC_CLK_TCK")
    children = {}
    stats = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        stats[int(entry)] = (int(fields[11]) + int(fields[12])) / ticks
        children.setdefault(int(fields[1]), []).append(int(entry))
    total, todo = 0.0, [pid]
    while todo:
        p = todo.pop()
        total += stats.get(p, 0.0)
        todo.extend(children.get(p, []))
    return total


class Session:
    """One page of the game, with the trace events read from its console so far."""

    def __init__(self, browser, url):
        self.page = browser.new_page()
        self.page.call("Emulation.setDeviceMetricsOverride",
                       {"width": VIEW_W, "height": VIEW_H, "deviceScaleFactor": RATIO, "mobile": True,
                        "screenOrientation": {"type": "landscapePrimary", "angle": 90}})
        self.page.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.url = url
        self.seen = 0  # console lines already turned into trace events
        self.trace = []
        self.navigated_at = None

    def open(self):
        self.page.call("Page.navigate", {"url": self.url})

    def reload(self):
        self.page.call("Page.reload", {"ignoreCache": False})

    def events(self):
        self.page.pump(0.02)
        for kind, text, stamp in self.page.console[self.seen:]:
            if text.startswith("{") and '"kind"' in text:
                try:
                    event = json.loads(text)
                except ValueError:
                    continue
                event["_stamp"] = stamp
                self.trace.append(event)
        self.seen = len(self.page.console)
        return self.trace

    def wait_event(self, what, match, timeout, since=0):
        def found():
            for e in self.events()[since:]:
                if match(e):
                    return e
            return None
        try:
            return self.page.wait_for(what, found, timeout)
        except cdp.BrowserError as e:
            tail = [{k: v for k, v in ev.items() if k != "_stamp"} for ev in self.trace[-5:]]
            raise Failure(f"{e}; last trace events: {json.dumps(tail)}; page errors: {self.page.errors[:3]}; "
                          f"the page's script stands in: {' < '.join(self.page.stack())}")

    def hold(self, seconds, x, y):
        self.page.touch("touchStart", x, y)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.events()
        self.page.touch("touchEnd", x, y)

    def tap(self, x, y):
        self.page.touch("touchStart", x, y)
        self.page.touch("touchEnd", x, y)

    def screenshot(self, keep=None, decode=True):
        shot = self.page.call("Page.captureScreenshot",
                              {"format": "png", "clip": {"x": 0, "y": 0, "width": VIEW_W, "height": VIEW_H,
                                                         "scale": 1.0 / RATIO}}, timeout=60)
        data = base64.b64decode(shot["data"])
        if keep:
            with open(keep, "wb") as f:
                f.write(data)
        return read_png(data) if decode else None


COINS_TEXT = "Canvas/MainMenu/TopBar/Coins/CoinsText"


def is_menu(e):
    """The main menu's first frame: it writes the player's coins."""
    return e["kind"] == "text" and e["path"] == COINS_TEXT


def play_button(rows):
    """The centre of the PLAY button, in CSS pixels: the rows where most of the screen is its orange."""
    best, best_row = 0, None
    for y, row in enumerate(rows):
        xs = [x for x, c in enumerate(row) if near(c, PLAY_ORANGE, 45)]
        if len(xs) > best:
            best, best_row = len(xs), (y, xs)
    if not best_row or best < len(rows[0]) // 10:
        raise Failure("no PLAY button (a wide orange block) on the menu's screenshot")
    y, xs = best_row
    scale = VIEW_W / len(rows[0])
    return (min(xs) + max(xs)) / 2 * scale, y * scale, (min(xs) + 0.03 * (max(xs) - min(xs))) * scale


def field_above(rows, play, nth):
    """The `nth` dark panel above the PLAY button, in CSS pixels (1: the round's progress, 2: the
    name field), found by walking up a column just inside the button's left edge (clear of the
    panels' texts and the round's progress bar)."""
    scale = VIEW_W / len(rows[0])
    x, y = int(play[2] / scale), int(play[1] / scale)
    while y > 0 and near(rows[y][x], PLAY_ORANGE, 45):
        y -= 1
    runs, inside = [], False
    for yy in range(y, -1, -1):
        dark = near(rows[yy][x], PANEL_BLUE, 30)
        if dark and not inside:
            runs.append([yy, yy])
        elif dark:
            runs[-1][1] = yy
        inside = dark
    runs = [r for r in runs if r[0] - r[1] >= 4]
    if len(runs) < nth:
        raise Failure(f"no panel number {nth} above the PLAY button on the menu's screenshot")
    top, bottom = runs[nth - 1][1], runs[nth - 1][0]
    return play[0], (top + bottom) / 2 * scale


def check_menu_colours(rows):
    total = len(rows) * len(rows[0])
    share = {name: sum(near(c, ref) for row in rows for c in row) / total
             for name, ref in (("orange", PLAY_ORANGE), ("panel", PANEL_BLUE), ("sky", SKY_BLUE))}
    colours = {tuple(v >> 4 for v in c) for row in rows[::4] for c in row[::4]}
    problems = [f"{name} covers {100 * s:.1f}% (want at least 1%)" for name, s in share.items() if s < 0.01]
    if len(colours) < 40:
        problems.append(f"only {len(colours)} distinct colours: a blank or flat canvas")
    if problems:
        raise Failure("the main menu is not drawn: " + "; ".join(problems))
    return share


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/web")
    ap.add_argument("--browser", default="/usr/bin/chromium")
    ap.add_argument("--timeout-scale", type=float, default=1.0, help="stretch every wait (slow machines)")
    args = ap.parse_args()
    site = os.path.join(args.build, "site")
    for f in ("index.html", "kurvo.js", "kurvo.wasm", "kurvo.data"):
        if not os.path.exists(os.path.join(site, f)):
            print(f"web tests: {site}/{f} is missing (run scripts/web.sh)", file=sys.stderr)
            return 2
    k = args.timeout_scale

    # The page comes from the same server as scripts/web.sh --serve's.
    server = served_and_kept.serve_web.make_server(site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_port}/index.html"
    browser = cdp.Browser(args.browser)
    results, figures, failed = [], {}, False

    def check(name, step):
        nonlocal failed
        if failed:
            results.append((name, "skipped"))
            return
        started = time.monotonic()
        try:
            step()
            results.append((name, f"ok ({time.monotonic() - started:.1f} s)"))
        except (Failure, served_and_kept.Failure, cdp.BrowserError) as e:
            failed = True
            results.append((name, f"FAILED: {e}"))

    def independent(name, step):
        """A check that runs whatever went before it; its failure still fails the run."""
        nonlocal failed
        failed_before, failed = failed, False
        check(name, step)
        failed = failed or failed_before

    s = Session(browser, base + "?trace&seed=5")
    state = {}

    def loads_to_menu():
        s.open()
        menu = s.wait_event("the main menu is shown", is_menu, 90 * k)
        state["coins"] = menu["text"]
        state["menu_at"] = len(s.trace)
        # The black flash that opens the menu fades out within a second or so of game time.
        s.wait_event("the menu's second second", lambda e: e["kind"] == "probe" and e["t"] > menu["t"] + 2.0,
                     20 * k, since=state["menu_at"])
        if s.page.errors:
            raise Failure("console errors while loading: " + "; ".join(s.page.errors[:5]))
        figures["menu_fps"] = [e["fps"] for e in s.trace if e["kind"] == "probe"][-1]
        # Analytics lines go to the console and to the page's storage.
        opened = [text for _, text, _ in s.page.console if text.startswith("[analytics] ") and '"GameOpened"' in text]
        kept = s.page.evaluate("localStorage.getItem('kurvo.analytics') || ''")
        if not opened or '"GameOpened"' not in kept:
            raise Failure(f"the analytics event GameOpened is missing on the console ({len(opened)} lines) or in "
                          f"local storage ({kept[:200]!r})")
        origin = s.page.evaluate("performance.timeOrigin")
        figures["first_menu_ms"] = round(menu["_stamp"] - origin)

    def menu_drawn():
        rows = s.screenshot(os.path.join(args.build, "test-menu.png"))
        figures["menu_colours"] = {n: round(v, 3) for n, v in check_menu_colours(rows).items()}
        state["play"] = play_button(rows)
        state["name_field"] = field_above(rows, state["play"], 2)

    def name_takes_the_keyboard():
        since = len(s.events())
        s.tap(*state["name_field"])
        # The page's own field takes the focus, so that a phone shows its keyboard.
        s.page.wait_for("the page's text field focused after a tap on the name field",
                        lambda: s.page.evaluate("document.activeElement && document.activeElement.id") == "text",
                        10 * k)
        def shows(text):
            s.wait_event(f"\"{text}\" in the name field", lambda e: e["kind"] == "text" and
                         e["path"].endswith("NameField/Text") and e["text"] == text, 10 * k, since=since)

        # One step a frame, as a player types: text, a correction, more text (not ASCII), Enter.
        s.page.call("Input.insertText", {"text": "Anx"})
        shows("Anx")
        s.page.call("Input.dispatchKeyEvent", {"type": "keyDown", "key": "Backspace", "code": "Backspace",
                                               "windowsVirtualKeyCode": 8})
        shows("An")
        s.page.call("Input.insertText", {"text": "a Ñ"})
        shows("Ana Ñ")
        s.page.call("Input.dispatchKeyEvent", {"type": "keyDown", "key": "Enter", "code": "Enter",
                                               "windowsVirtualKeyCode": 13})
        s.page.wait_for("the page's text field let go after Enter",
                        lambda: s.page.evaluate("document.activeElement && document.activeElement.id") != "text",
                        10 * k)

    def tap_play_reaches_lobby():
        state["since_play"] = len(s.trace)
        s.tap(*state["play"][:2])
        s.wait_event("\"Lobby Full!\" after tapping PLAY", lambda e: e["kind"] == "text" and e["text"] == "Lobby Full!",
                     60 * k, since=state["since_play"])

    def turning(x):
        """Holds a finger at `x` for 0.8 s (the car, driven by nobody else, soon leaves the arena); the car's heading change summed over the probes (degrees)."""
        start = len([e for e in s.events() if e["kind"] == "probe" and "yaw" in e]) - 1
        start = [i for i, e in enumerate(s.trace) if e["kind"] == "probe" and "yaw" in e][start]
        s.hold(0.8, x, VIEW_H * 0.6)
        s.wait_event("a probe after the hold", lambda e: e["kind"] == "probe", 5 * k, since=len(s.trace))
        probes = [e for e in s.trace[start:] if e["kind"] == "probe" and "yaw" in e]
        held = [e for e in probes[1:] if e["held"]]
        if not held:
            raise Failure("the game never saw the finger held down")
        side = [e["x"] < e["width"] / 2 for e in held]
        if len(set(side)) != 1 or side[0] != (x < VIEW_W / 2):
            raise Failure(f"the held finger was read on the wrong half: {held}")
        # Probes come four times a second, so no step between two of them turns half a circle; only
        # the steps that end with the finger still down count (after it the car may drift or fall).
        turned = sum((b["yaw"] - a["yaw"] + 540) % 360 - 180 for a, b in zip(probes, probes[1:]) if b["held"])
        return turned, probes

    def left_half_turns():
        # The cars drive once the lobby gives way to the match's own panel.
        s.wait_event("the match begins", lambda e: e["kind"] == "screen" and e["op"] == "ActivateGameHUDPanel"
                     and e["flag"] is True, 30 * k, since=state["since_play"])
        cpu_before = tree_cpu_seconds(browser.proc.pid)
        left, probes = turning(VIEW_W * 0.15)
        s.wait_event("the finger lifted", lambda e: e["kind"] == "probe" and not e["held"], 5 * k, since=len(s.trace))
        right, more = turning(VIEW_W * 0.85)
        cpu_after = tree_cpu_seconds(browser.proc.pid)
        frames = (probes + more)[-1]["frame"] - probes[0]["frame"]
        if frames > 0:
            # Every process of the browser: the page's own work and SwiftShader's drawing.
            figures["match_cpu_ms_per_frame"] = round(1000 * (cpu_after - cpu_before) / frames, 2)
        s.screenshot(os.path.join(args.build, "test-match.png"), decode=False)  # kept for a look
        figures["match_fps"] = round(sum(e["fps"] for e in probes + more) / len(probes + more), 1)
        figures["turned_left_right"] = [round(left), round(right)]
        # Holding the left half turns the car to its left (its heading goes down), the right half to its right.
        if not (left < -10 and right > 10):
            raise Failure(f"holding the left half turned the car by {left:.0f} degrees and the right half by "
                          f"{right:.0f} (want below -10 and above 10); probes: "
                          f"{[(round(e['t'], 1), e['held'], round(e['yaw'])) for e in probes + more]}")

    def reload_keeps_progress():
        stored = s.page.evaluate("localStorage.getItem('kurvo.settings')")
        if not stored:
            raise Failure("nothing was stored in the browser's storage")
        state["stored"] = json.loads(stored)["values"]
        since = len(s.events())
        s.reload()
        shown = s.wait_event("the main menu after the reload", is_menu, 90 * k, since=since)
        s.wait_event("the stored name in the name field after the reload",
                     lambda e: e["kind"] == "text" and e["path"].endswith("NameField/Text") and e["text"] == "Ana Ñ",
                     10 * k, since=since)
        if shown["text"] != state["coins"]:
            raise Failure(f"the menu shows {shown['text']} coins after the reload, {state['coins']} before")
        again = json.loads(s.page.evaluate("localStorage.getItem('kurvo.settings')"))["values"]
        # The check entries beside each value change with every write (a fresh salt); the values stay.
        values = [key for key in state["stored"] if not key.endswith(("_encryption_check", "_used_key"))]
        lost = {key: (state["stored"][key], again.get(key)) for key in values if again.get(key) != state["stored"][key]}
        if lost:
            raise Failure(f"stored values changed by the reload (before, after): {lost}")

    def refused_storage_plays_on():
        # A browser that refuses its storage (private mode, full): every call of it throws.
        refused = Session(browser, base + "?trace&seed=7")
        refused.page.call("Page.addScriptToEvaluateOnNewDocument", {"source": """
            for (const name of ["getItem", "setItem", "removeItem"])
              Storage.prototype[name] = function () { throw new DOMException("refused", "SecurityError"); };"""})
        refused.open()
        refused.wait_event("the main menu with the storage refused", is_menu, 90 * k)
        notice = refused.page.evaluate("getComputedStyle(document.getElementById('notice')).display + '|' + "
                                       "document.getElementById('notice').textContent")
        shown, text = notice.split("|", 1)
        if shown == "none" or "progress" not in text:
            raise Failure(f"no notice that progress is not kept (notice: {notice!r})")
        said = [text for _, text, _ in refused.page.console if text.startswith("[prefs] ") and "memory" in text]
        if len(said) != 1:
            raise Failure(f"want one [prefs] line about keeping the session in memory, got {said}")
        if refused.page.errors:
            raise Failure("console errors with the storage refused: " + "; ".join(refused.page.errors[:5]))
        refused.page.call("Page.close")

    check("page loads to the main menu with no console error, analytics on the console and in storage",
          loads_to_menu)
    check("main menu drawn in its colours", menu_drawn)
    check("the name field takes the phone's keyboard", name_takes_the_keyboard)
    check("names in every script drawn, their fonts fetched on demand and kept",
          lambda: check_name_scripts(s, state["name_field"], k, Failure, "Ana \u00d1"))
    check("tap on PLAY reaches \"Lobby Full!\"", tap_play_reaches_lobby)
    check("holding the left half turns the car", left_half_turns)
    def plays_offline():
        cached = s.page.evaluate("Promise.race([navigator.serviceWorker.ready.then(() => caches.keys())"
                                 ".then(k => k.join(',')), new Promise(r => setTimeout(() => r('no service worker "
                                 "within 10 s'), 10000))])")
        if "kurvo-" not in (cached or ""):
            raise Failure(f"no offline copy after the first visit (caches: {cached!r})")
        s.page.call("Network.enable")
        s.page.call("Network.emulateNetworkConditions",
                    {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        try:
            since = len(s.events())
            s.reload()
            s.wait_event("the main menu with the network off", is_menu, 90 * k, since=since)
        finally:
            s.page.call("Network.emulateNetworkConditions",
                        {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

    def back_gesture_is_the_back_key():
        # The page takes the back gesture once a first tap (here on the sky) has reached it.
        s.tap(VIEW_W / 2, VIEW_H * 0.1)
        s.page.wait_for("the page's history entry for the back gesture",
                        lambda: s.page.evaluate("history.state && history.state.kurvo") is True, 10 * k)
        since = len(s.events())
        s.page.evaluate("history.back()")
        s.wait_event("the quit dialog after the back gesture", lambda e: e["kind"] == "screen" and
                     e["op"] == "ActivateQuitDialog" and e["flag"] is True, 10 * k, since=since)

    check("a reload keeps the stored progress", reload_keeps_progress)
    check("plays offline after the first visit", plays_offline)
    check("the back gesture is the game's back key", back_gesture_is_the_back_key)
    failed_before, failed = failed, False
    check("a refused storage plays on in memory with one notice", refused_storage_plays_on)
    failed = failed or failed_before
    served_and_kept.add_checks(independent, served_and_kept.Context(
        browser=browser, browser_binary=args.browser, base=base, port=server.server_port, server=server,
        site=site, build=args.build, session=s, Session=Session, is_menu=is_menu, k=k, figures=figures,
        state={"coins": state.get("coins"), "name": "Ana Ñ"}, play=state.get("play", (0, 0))[:2],
        near=near, PANEL_BLUE=PANEL_BLUE, play_button=play_button,
        screenshot=lambda session, name: session.screenshot(os.path.join(args.build, name))))
    # The phone's moments, each on a page of its own.
    figures["phone"] = phone.run(sys.modules[__name__], independent, browser, base + "?", k, args.build)
    replay.run(sys.modules[__name__], independent, browser, args.build, k)
    browser.close()
    server.shutdown()
    for name, outcome in results:
        print(f"[web] {name}: {outcome}")
    print(json.dumps({"web": figures}))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
