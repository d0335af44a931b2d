"""A small client of the browser's DevTools protocol over --remote-debugging-pipe: Debian's
chromium, headless, with no download and no extra Python package."""
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time


class BrowserError(Exception):
    pass


class Browser:
    def __init__(self, binary="/usr/bin/chromium", extra_flags=()):
        if not os.path.exists(binary):
            raise BrowserError(f"no browser at {binary} (apt-get install chromium)")
        self.profile = tempfile.mkdtemp(prefix="kurvo-web-profile-")
        flags = ["--headless=new", "--remote-debugging-pipe", f"--user-data-dir={self.profile}",
                 # WebGL 2 through the software rasteriser: there is no GPU here.
                 "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                 "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-extensions",
                 "--mute-audio", "--window-size=844,390", *extra_flags]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # the sandbox refuses to run as root
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.log = open(os.path.join(self.profile, "browser.log"), "wb")
        self.proc = subprocess.Popen([binary, *flags, "about:blank"], pass_fds=(3, 4), preexec_fn=fds,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        # Before the child had them as 3 and 4, the parent's copies of its ends were kept open.
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next = 0
        self._replies = {}
        self._lock = threading.Lock()
        self.events = queue.Queue()
        self._cond = threading.Condition(self._lock)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buf = b""
        while True:
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                with self._cond:
                    self._replies[None] = "closed"
                    self._cond.notify_all()
                return
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                if "id" in msg:
                    with self._cond:
                        self._replies[msg["id"]] = msg
                        self._cond.notify_all()
                else:
                    self.events.put(msg)

    def call(self, method, params=None, session=None, timeout=30):
        with self._lock:
            self._next += 1
            mid = self._next
        msg = {"id": mid, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self._to_browser, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._cond:
            while mid not in self._replies:
                if None in self._replies:
                    raise BrowserError(f"the browser closed during {method}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserError(f"no answer to {method} within {timeout} s")
                self._cond.wait(left)
            reply = self._replies.pop(mid)
        if "error" in reply:
            raise BrowserError(f"{method}: {reply['error'].get('message')}")
        return reply.get("result", {})

    def new_page(self):
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, session)

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except BrowserError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One tab: its console lines (with the browser's timestamps) and errors, collected as they come."""

    def __init__(self, browser, session):
        self.browser = browser
        self.session = session
        self.console = []  # (type, text, timestamp ms)
        self.errors = []
        for domain in ("Runtime", "Page", "Log"):
            self.call(f"{domain}.enable")

    def call(self, method, params=None, timeout=30):
        return self.browser.call(method, params, self.session, timeout)

    def pump(self, timeout=0.05):
        """Takes in the events that have arrived; waits at most `timeout` for the first."""
        try:
            msg = self.browser.events.get(timeout=timeout)
        except queue.Empty:
            return
        while True:
            self._take(msg)
            try:
                msg = self.browser.events.get_nowait()
            except queue.Empty:
                return

    def _take(self, msg):
        if msg.get("sessionId") != self.session:
            return
        method, params = msg.get("method"), msg.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append((params.get("type"), text, params.get("timestamp", 0)))
            if params.get("type") == "error":
                self.errors.append("console.error: " + text)
        elif method == "Runtime.exceptionThrown":
            d = params.get("exceptionDetails", {})
            self.errors.append("exception: " + d.get("exception", {}).get("description", d.get("text", "")))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            e = params["entry"]
            self.errors.append(f"log: {e.get('text')} {e.get('url', '')}")

    def wait_for(self, what, predicate, timeout):
        """Pumps events until predicate() is true; fails naming `what` after `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while True:
            result = predicate()
            if result:
                return result
            if time.monotonic() > deadline:
                raise BrowserError(f"{what}: not within {timeout} s")
            self.pump()

    def stack(self, frames=8):
        """Where the page's script is now (for a page that stopped answering): the top frames' names."""
        try:
            self.call("Debugger.enable", timeout=5)
            self.call("Debugger.pause", timeout=5)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                try:
                    msg = self.browser.events.get(timeout=0.5)
                except queue.Empty:
                    continue
                if msg.get("method") == "Debugger.paused" and msg.get("sessionId") == self.session:
                    names = [f["functionName"] or "?" for f in msg["params"]["callFrames"][:frames]]
                    self.call("Debugger.resume", timeout=5)
                    return names
                self._take(msg)
        except BrowserError as e:
            return [f"(no stack: {e})"]
        return ["(no stack: the page did not pause)"]

    def evaluate(self, expression):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in r:
            raise BrowserError(f"{expression}: {r['exceptionDetails'].get('text')}")
        return r.get("result", {}).get("value")

    def touch(self, kind, x, y):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
