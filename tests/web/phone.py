"""The page as a phone meets it: turning the phone and the browser's bar coming and going, two
thumbs on the screen, a hidden tab and the portrait cover, and a notch. Each check plays through
the real page with the DevTools protocol's touch, viewport and safe-area emulation, and reads the
game's trace on the console (?trace) and the page's own lines ("[page] ...")."""
import base64
import json
import os
import time

import cdp

LANDSCAPE = (844, 390)
LANDSCAPE_BAR = (844, 340)  # with the browser's bar still shown
PORTRAIT = (390, 844)
RATIO = 3
DRAWN_RATIO = 2  # the page's cap
NOTCH = {"top": 0, "right": 47, "bottom": 21, "left": 47}  # a notched phone held sideways, in CSS pixels
MIN_TARGET = 44  # CSS pixels a thumb needs
DRIVE_IN = 1.2  # seconds of game time a new match drives straight before a test steers (off the rim)


class Phone:
    """One page of the game whose viewport a test turns and resizes."""

    def __init__(self, t, browser, url, size=LANDSCAPE, safe=None):
        self.t = t
        self.s = t.Session(browser, url)
        self.size = size
        if safe:
            self.notch(safe)
        self.view(size)

    @property
    def page(self):
        return self.s.page

    def view(self, size):
        self.size = size
        w, h = size
        portrait = h > w
        self.page.call("Emulation.setDeviceMetricsOverride",
                       {"width": w, "height": h, "deviceScaleFactor": RATIO, "mobile": True,
                        "screenOrientation": {"type": "portraitPrimary" if portrait else "landscapePrimary",
                                              "angle": 0 if portrait else 90}})

    def notch(self, insets):
        """Chromium's own safe-area emulation where it has it; otherwise the page's custom properties."""
        try:
            self.page.call("Emulation.setSafeAreaInsetsOverride", {"insets": insets})
            self.how_notched = "Emulation.setSafeAreaInsetsOverride"
        except cdp.BrowserError:
            css = ";".join(f"--kurvo-safe-{side}:{px}px" for side, px in insets.items())
            self.page.call("Page.addScriptToEvaluateOnNewDocument", {"source":
                           f"document.documentElement.setAttribute('style', '{css}');"})
            self.how_notched = "the page's --kurvo-safe-* properties"

    def page_line(self, what, text, timeout, since):
        """Waits for the page's own console line `text` after console line number `since`."""
        def found():
            self.s.events()
            return any(line == text for _, line, _ in self.page.console[since:])
        try:
            self.page.wait_for(what, found, timeout)
        except cdp.BrowserError as e:
            mine = [line for _, line, _ in self.page.console[since:] if line.startswith("[page]")]
            raise self.t.Failure(f"{e}; the page said {mine[-6:]}")

    def mark(self):
        self.s.events()
        return len(self.page.console)

    def targets(self):
        return json.loads(self.page.evaluate("Module._kurvo_web_buttons ? "
                                             "UTF8ToString(Module._kurvo_web_buttons()) : '[]'"))

    def target(self, op, timeout):
        def shown():
            return next((b for b in self.targets() if b["op"] == op), None)
        return self.page.wait_for(f"the button {op} shown", shown, timeout)

    def tap_target(self, op, timeout):
        b = self.target(op, timeout)
        self.s.tap(b["x"] + b["w"] / 2, b["y"] + b["h"] / 2)

    def clock(self):
        """(frames the game has run, game-clock seconds)."""
        return tuple(self.page.evaluate("[Module._kurvo_web_frames(), Module._kurvo_web_game_time()]"))

    def screenshot(self, keep):
        w, h = self.size
        shot = self.page.call("Page.captureScreenshot",
                              {"format": "png", "clip": {"x": 0, "y": 0, "width": w, "height": h,
                                                         "scale": 1.0 / RATIO}}, timeout=60)
        data = base64.b64decode(shot["data"])
        with open(keep, "wb") as f:
            f.write(data)
        return self.t.read_png(data)

    def screen_event(self, op, timeout, since):
        return self.s.wait_event(f"{op} shown", lambda e: e["kind"] == "screen" and e["op"] == op and
                                 e["flag"] is True, timeout, since=since)

    def close(self):
        self.page.call("Page.close")


def canvas_follows(phone, k):
    """Waits until the canvas and the game both take the viewport's size: its CSS size, its drawing
    buffer at the capped pixel ratio, and the game's own screen (its PLAY button inside it)."""
    w, h = phone.size

    def fits():
        got = phone.page.evaluate("(function () { var c = document.getElementById('canvas'), r = "
                                  "c.getBoundingClientRect(); return [r.width, r.height, c.width, c.height]; })()")
        return got if got == [w, h, w * DRAWN_RATIO, h * DRAWN_RATIO] else None
    try:
        phone.page.wait_for(f"the canvas at {w}x{h} CSS pixels drawn at {DRAWN_RATIO}x", fits, 10 * k)
    except cdp.BrowserError as e:
        got = phone.page.evaluate("(function () { var c = document.getElementById('canvas'), r = "
                                  "c.getBoundingClientRect(); return [r.width, r.height, c.width, c.height]; })()")
        raise phone.t.Failure(f"{e}: canvas CSS size and drawing buffer are {got}")


def play_inside(phone, keep, k):
    """The PLAY button wholly inside the canvas, on the screenshot as in the game's own layout."""
    w, h = phone.size
    play = phone.target("OnPlayButtonClick", 30 * k)
    if not (play["x"] >= 0 and play["y"] >= 0 and play["x"] + play["w"] <= w and play["y"] + play["h"] <= h):
        raise phone.t.Failure(f"PLAY at {play} is not inside the {w}x{h} page")
    rows = phone.screenshot(keep)
    scale = w / len(rows[0])
    orange = [(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if phone.t.near(c, phone.t.PLAY_ORANGE, 45)]
    inside = [(x, y) for x, y in orange if play["x"] <= x * scale <= play["x"] + play["w"] and
              play["y"] <= y * scale <= play["y"] + play["h"]]
    if len(inside) < 0.5 * play["w"] * play["h"] / scale ** 2:
        raise phone.t.Failure(f"the screenshot shows no orange PLAY where the game lays it out ({play}); "
                              f"{len(inside)} orange pixels there")
    return play


def play_then_menu(phone, k):
    """A tap on PLAY reaches the lobby; then pause, Main Menu, and the menu is back."""
    since = len(phone.s.events())
    phone.tap_target("OnPlayButtonClick", 10 * k)
    phone.s.wait_event("\"Lobby Full!\" after tapping PLAY", lambda e: e["kind"] == "text" and
                       e["text"] == "Lobby Full!", 60 * k, since=since)
    phone.screen_event("ActivateGameHUDPanel", 30 * k, since)
    phone.tap_target("OnPauseButtonClick", 10 * k)
    since = len(phone.s.events())
    phone.tap_target("OnMainMenuButtonClick", 10 * k)
    phone.screen_event("ActivateMainMenuPanel", 30 * k, since)


def new_match(phone, k):
    """A fresh match with the human's car on its start marker, from wherever the last one left off
    (under way: pause and Main Menu; over: a continue offer, the game over panel); returns once the
    cars have driven for half a second (off the start marker, into the arena)."""
    deadline = time.monotonic() + 120 * k
    since = len(phone.s.events())
    played = False
    while time.monotonic() < deadline:
        ops = {b["op"]: b for b in phone.targets()}
        go = next((e for e in phone.s.events()[since:] if e["kind"] == "screen" and
                   e["op"] == "ActivateGameHUDPanel" and e["flag"] is True), None)
        if played and go:
            phone.s.wait_event("the car driven in from the rim", lambda e: e["kind"] == "probe" and "yaw" in e and
                               e["t"] > go["t"] + DRIVE_IN, 10 * k, since=since)
            return
        for op in ("OnMainMenuButtonClick", "OnPauseButtonClick", "OnNoThanksButtonClick", "OnRetryButtonClick",
                   "OnPlayButtonClick"):
            if op in ops and not (op == "OnRetryButtonClick" and "OnResumeButtonClick" in ops) and not played:
                b = ops[op]
                if op == "OnPlayButtonClick":
                    since, played = len(phone.s.events()), True
                phone.s.tap(b["x"] + b["w"] / 2, b["y"] + b["h"] / 2)
                break
        phone.page.pump(0.3)
    raise phone.t.Failure("no new match within 120 s")


def run(t, check, browser, base, k, build, only=()):
    """Adds the phone checks to the run; `t` is the test module (Session, Failure and the helpers)."""
    state = {}
    docs = os.path.join(build, "phone")
    os.makedirs(docs, exist_ok=True)

    def turn_and_bar():
        phone = Phone(t, browser, base + "trace&seed=3", size=PORTRAIT)
        since = phone.mark()
        phone.s.open()
        # Opened in portrait: the cover, and a game that waits behind it.
        phone.page_line("the portrait cover", "[page] idle: covered", 90 * k, since)
        phone.screenshot(os.path.join(docs, "portrait-cover.png"))
        steps = [("portrait to landscape", LANDSCAPE, None), ("the bar going away", LANDSCAPE_BAR, LANDSCAPE),
                 ("landscape to portrait to landscape", PORTRAIT, LANDSCAPE)]
        for name, first, then in steps:
            phone.view(first)
            if then:
                phone.view(then)
            if name == "portrait to landscape":
                phone.s.wait_event("the main menu in landscape", t.is_menu, 90 * k)
            canvas_follows(phone, k)
            play_inside(phone, os.path.join(docs, f"menu-after-{name.replace(' ', '-')}.png"), k)
            play_then_menu(phone, k)
        phone.close()

    def two_thumbs():
        phone = Phone(t, browser, base + "trace&seed=9")
        since = phone.mark()
        phone.s.open()
        phone.s.wait_event("the main menu", t.is_menu, 90 * k)
        w, h = phone.size
        at = {"L": (w * 0.15, h * 0.6), "R": (w * 0.85, h * 0.6), "l": (w * 0.3, h * 0.7)}
        # Each sequence: the fingers down after each step (newest last) and the way the car must turn
        # while they are held.
        sequences = {
            "roll left to right": [("L", -1), ("LR", 1), ("R", 1)],
            "roll right to left": [("R", 1), ("RL", -1), ("L", -1)],
            "both held, the newer lifts": [("L", -1), ("LR", 1), ("L", -1)],
            "three fingers": [("L", -1), ("LR", 1), ("LRl", -1), ("LR", 1), ("R", 1)],
        }
        turned = {}
        for name, steps in sequences.items():
            # Each sequence in a match of its own. The rivals ram the human's car as they please (the
            # page runs on the wall clock): a car knocked out mid-sequence goes on in a new match from
            # the step it was at, with the fingers put down again in the order they were.
            first, signs = 0, []
            for attempt in range(6):
                new_match(phone, k)
                try:
                    signs += steer(phone, name, steps, at, first)
                    turned[name] = signs
                    break
                except CarGone as gone:
                    state.setdefault("knocked_out", []).append(f"{name}: {gone}")
                    first, signs = gone.step, signs + gone.signs
            else:
                raise t.Failure(f"\"{name}\": the car was knocked out six times before the sequence ended: "
                                f"{state['knocked_out'][-3:]}")
        state["thumbs"] = turned
        phone.close()

    class CarGone(Exception):
        def __init__(self, text, step=0, signs=()):
            super().__init__(text)
            self.step, self.signs = step, list(signs)

    def steer(phone, name, steps, at, first=0):
        """Judges steps[first:], after putting the fingers of steps[:first] down unjudged (newest last)."""
        down, signs = "", []
        ids = {f: i + 1 for i, f in enumerate(at)}

        def points(fingers):
            return [{"x": at[f][0], "y": at[f][1], "id": ids[f]} for f in fingers]
        for fingers in [f for f, _ in steps[:first]][-1:]:
            for n in range(1, len(fingers) + 1):
                phone.page.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": points(fingers[:n])})
            down = fingers
        for index, (fingers, sign) in enumerate(steps[first:], first):
            # Chromium's emulation lifts the points a touchEnd lists, and presses those a touchStart adds.
            lifted = [f for f in down if f not in fingers]
            if lifted:
                phone.page.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": points(lifted)})
            if len(fingers) > len(down) - len(lifted):
                phone.page.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": points(fingers)})
            down = fingers
            start = len(phone.s.events())
            # Two probes with the fingers as they are now: a quarter of a second of steering (a car that
            # steers for long soon leaves the arena), judged by its heading's change.
            def four():
                probes = [e for e in phone.s.events()[start:] if e["kind"] == "probe"]
                if any("yaw" not in e or e.get("dead") for e in probes):
                    raise CarGone(f"{signs} then {fingers}: {[(round(e['t'], 1), e.get('yaw'), e.get('dead')) for e in probes]}",
                                  index, signs)
                return probes if len(probes) >= 3 else None
            try:
                probes = phone.page.wait_for(f"two probes while \"{fingers}\" is held", four, 10 * k)
            except CarGone:
                phone.page.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                raise
            probes = probes[1:3]  # the first may come from before the touch was read
            held = [p for p in probes if p["held"]]
            turns = [(b["yaw"] - a["yaw"] + 540) % 360 - 180 for a, b in zip(probes, probes[1:])]
            turn = sum(turns)
            # The probes come a quarter of a wall-clock second apart; on a busy machine the page runs
            # fewer frames in that time, so the turn is judged per second of game time: at least 16
            # degrees a second (a held half turns the car about ten times as fast).
            game_seconds = probes[-1]["t"] - probes[0]["t"]
            half = {p["x"] < p["width"] / 2 for p in held}
            signs.append((fingers, [round(x) for x in turns], sorted("left" if x else "right" for x in half)))
            if len(held) != len(probes) or half != {sign < 0} or game_seconds <= 0 or \
                    turn * sign < 16 * game_seconds:
                phone.page.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                raise t.Failure(f"\"{name}\": with {fingers} held (newest last) the car turned by {turns} "
                                f"degrees in {game_seconds:.3f} s of game time, read on the {sorted(half)} half; want the "
                                f"{'left' if sign < 0 else 'right'}; steps so far {signs}")
        phone.page.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        start = len(phone.s.events())
        phone.s.wait_event("the fingers lifted", lambda e: e["kind"] == "probe" and not e["held"], 5 * k,
                           since=start)
        return signs

    def still_when_covered_or_hidden():
        phone = Phone(t, browser, base + "trace&seed=4")
        since = phone.mark()
        phone.s.open()
        phone.s.wait_event("the main menu", t.is_menu, 90 * k)
        phone.tap_target("OnPlayButtonClick", 30 * k)
        phone.screen_event("ActivateGameHUDPanel", 60 * k, 0)
        # The match holds the screen awake.
        phone.page_line("the wake lock in a match", "[page] wake lock held", 10 * k, since)

        # Turned to portrait mid-match: the cover, and nothing runs behind it.
        since = phone.mark()
        phone.view(PORTRAIT)
        phone.page_line("the portrait cover", "[page] idle: covered", 10 * k, since)
        before = phone.clock()
        # The page goes on drawing its own frames (the cover's animation) all the while.
        phone.page.evaluate("new Promise(function (done) { var n = 0; (function tick() { "
                            "if (++n >= 30) done(n); else requestAnimationFrame(tick); })(); })")
        covered = phone.clock()
        if covered != before:
            raise t.Failure(f"behind the cover the game ran: frames and game clock {before} -> {covered}")
        phone.page_line("the wake lock let go behind the cover", "[page] wake lock released", 10 * k, since)
        event_mark = len(phone.s.events())
        phone.view(LANDSCAPE)
        phone.page_line("back from the cover", "[page] playing", 10 * k, since)
        phone.screen_event("ActivatePauseDialog", 10 * k, event_mark)
        after = phone.clock()
        if abs(after[1] - before[1]) > 1e-3:
            raise t.Failure(f"the game clock moved across the cover: {before[1]} -> {after[1]}")
        state["covered"] = {"frames": covered[0] - before[0], "clock": [before[1], after[1]]}
        phone.tap_target("OnResumeButtonClick", 10 * k)

        # Hidden (another tab in front): the same, and the pause dialog again on the way back.
        since = phone.mark()
        event_mark = len(phone.s.events())
        other = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        browser.call("Target.activateTarget", {"targetId": other})
        try:
            phone.page_line("the tab hidden", "[page] idle: hidden", 10 * k, since)
        except t.Failure:
            # Headless tabs all count as shown: the page is told the way a browser tells it.
            phone.page.call("Emulation.setFocusEmulationEnabled", {"enabled": False})
            phone.page.evaluate("Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});"
                                "Object.defineProperty(document, 'visibilityState', {configurable: true, "
                                "get: () => 'hidden'}); document.dispatchEvent(new Event('visibilitychange'))")
            state["hidden_by"] = "a visibilitychange event of the page's own"
            phone.page_line("the tab hidden", "[page] idle: hidden", 10 * k, since)
        before = phone.clock()
        phone.page_line("the wake lock let go while hidden", "[page] wake lock released", 10 * k, since)
        hidden = phone.clock()
        if hidden != before:
            raise t.Failure(f"in a hidden tab the game ran: frames and game clock {before} -> {hidden}")
        browser.call("Target.closeTarget", {"targetId": other})
        if state.get("hidden_by"):
            phone.page.evaluate("delete document.hidden; delete document.visibilityState;"
                                "document.dispatchEvent(new Event('visibilitychange'))")
        phone.page_line("the tab shown again", "[page] playing", 10 * k, since)
        phone.screen_event("ActivatePauseDialog", 10 * k, event_mark)
        after = phone.clock()
        if abs(after[1] - before[1]) > 1e-3:
            raise t.Failure(f"the game clock moved while the tab was hidden: {before[1]} -> {after[1]}")
        # The pause dialog is a menu: the screen may dim.
        phone.page_line("the wake lock let go in the pause dialog", "[page] wake lock released", 10 * k, since)
        state["hidden"] = {"frames": hidden[0] - before[0], "clock": [before[1], after[1]]}
        phone.close()

    def notch():
        phone = Phone(t, browser, base + "trace&seed=6", safe=NOTCH)
        phone.s.open()
        phone.s.wait_event("the main menu", t.is_menu, 90 * k)
        canvas_follows(phone, k)
        w, h = phone.size
        safe = (NOTCH["left"], NOTCH["top"], w - NOTCH["right"], h - NOTCH["bottom"])

        def all_inside(where):
            targets = phone.targets()
            if not targets:
                raise t.Failure(f"{where}: the game lists no buttons")
            bad = [b for b in targets if b["x"] < safe[0] - 0.5 or b["y"] < safe[1] - 0.5 or
                   b["x"] + b["w"] > safe[2] + 0.5 or b["y"] + b["h"] > safe[3] + 0.5]
            small = [b for b in targets if min(b["w"], b["h"]) < MIN_TARGET]
            if bad or small:
                raise t.Failure(f"{where} ({phone.how_notched}): outside the safe area {safe}: {bad}; "
                                f"smaller than {MIN_TARGET} CSS pixels: {small}")
            return len(targets)

        phone.target("OnPlayButtonClick", 30 * k)  # once the menu's opening flash lets taps through
        state["notch_menu"] = all_inside("the main menu")
        phone.screenshot(os.path.join(docs, "menu-notch.png"))
        phone.tap_target("OnPlayButtonClick", 10 * k)
        phone.screen_event("ActivateGameHUDPanel", 60 * k, 0)
        phone.target("OnPauseButtonClick", 30 * k)
        all_inside("the match")
        phone.screenshot(os.path.join(docs, "match-notch.png"))
        phone.tap_target("OnPauseButtonClick", 10 * k)
        phone.target("OnResumeButtonClick", 10 * k)
        all_inside("the pause dialog")
        phone.screenshot(os.path.join(docs, "pause-notch.png"))
        # A video over the game: its close button keeps clear of the notch too. Left to itself the
        # car soon leaves the arena; the continue offer or the game over panel then offers a video.
        phone.tap_target("OnResumeButtonClick", 10 * k)

        def video_offer():
            ops = {b["op"]: b for b in phone.targets()}
            return next((ops[op] for op in ("OnGameContinueButtonClick", "OnEarnCoinsButtonClick") if op in ops), None)
        offer = phone.page.wait_for("a video offered after the car is out", video_offer, 90 * k)
        all_inside("the continue offer or the game over panel")
        phone.s.tap(offer["x"] + offer["w"] / 2, offer["y"] + offer["h"] / 2)
        phone.target("close the video", 20 * k)
        state["notch_video"] = all_inside("the video")
        # A phone must not dim during the video.
        def lock_state():
            said = [line for _, line, _ in phone.page.console if line.startswith("[page] wake lock")]
            return said and said[-1] == "[page] wake lock held"
        phone.page.wait_for("the wake lock held while the video plays", lock_state, 10 * k)
        phone.screenshot(os.path.join(docs, "video-notch.png"))
        phone.close()

    checks = [
        ("turning", "the canvas follows turning and the browser's bar; PLAY inside and reaching the lobby each time",
         turn_and_bar),
        ("thumbs", "two thumbs: the newest finger still down steers", two_thumbs),
        ("idle", "nothing runs behind the cover or in a hidden tab; the match pauses on the way back",
         still_when_covered_or_hidden),
        ("notch", "a notch: every button (the video's close button too) inside the safe area and a thumb's size",
         notch),
    ]
    for key, name, step in checks:
        if not only or key in only:
            check(name, step)
    return state


if __name__ == "__main__":
    # These checks alone: python3 tests/web/phone.py [--build build/web]
    import argparse
    import sys
    import threading

    import run_web_tests as t
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/web")
    ap.add_argument("--browser", default="/usr/bin/chromium")
    ap.add_argument("--timeout-scale", type=float, default=1.0)
    ap.add_argument("--only", nargs="*", default=(), help="turning, thumbs, idle, notch")
    args = ap.parse_args()

    server = t.served_and_kept.serve_web.make_server(os.path.join(args.build, "site"))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser = cdp.Browser(args.browser)
    results = []

    def check(name, step):
        started = time.monotonic()
        try:
            step()
            results.append((name, f"ok ({time.monotonic() - started:.1f} s)"))
        except (t.Failure, cdp.BrowserError) as e:
            results.append((name, f"FAILED: {e}"))

    figures = run(t, check, browser, f"http://127.0.0.1:{server.server_port}/index.html?nosw&", args.timeout_scale,
                  args.build, args.only)
    browser.close()
    server.shutdown()
    for name, outcome in results:
        print(f"[web] {name}: {outcome}")
    print(json.dumps({"phone": figures}, default=str))
    sys.exit(1 if any("FAILED" in r for _, r in results) else 0)
