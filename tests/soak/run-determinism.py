#!/usr/bin/env python3
"""Many headless runs of one seed at once on a loaded machine: every trace must be the same, byte
for byte, and a recorded run's replay must give it too.

Each run gets its own data folder and differs in everything a run must not depend on: when it is
scheduled (all start together, beside busy processes that load every core), where its memory lies
(address-space layout, a different environment size), and what fresh and freed heap memory holds
(MALLOC_PERTURB_ with another byte per run, so a read of memory never written shows up as a
different trace).

  tests/soak/run-determinism.py                          # build/release, 48 runs, 3 matches
  tests/soak/run-determinism.py --build build/asan --runs 32 --jobs 16 --load 16

Prints one line per distinct trace and a JSON line of figures; exits 0 only when every trace is
the same as the first and no run failed.
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# Sanitizer builds halt on the first report; a report is a failed run.
SANITIZER_ENV = {
    "ASAN_OPTIONS": "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1",
    "LSAN_OPTIONS": "suppressions=%s:print_suppressions=0" % os.path.join(ROOT, "tests/sanitizers/lsan-third-party.supp"),
    "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
}


def busy():
    """A process that keeps one core busy and the allocator moving until it is ended."""
    code = "import os\nx=[]\nwhile True:\n x.append(os.urandom(4096))\n x=x[-2000:]\n"
    return subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build/release"), help="build folder holding kurvo")
    ap.add_argument("--runs", type=int, default=48, help="runs of the seed, the replays included")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4, help="runs at once")
    ap.add_argument("--load", type=int, default=os.cpu_count() or 4, help="busy processes beside them")
    ap.add_argument("--matches", type=int, default=3)
    ap.add_argument("--seed", type=int, default=5)
    ap.add_argument("--player", choices=["bot", "monkey"], default="bot")
    ap.add_argument("--keep", help="folder for the runs' files (default: a new one in /tmp, removed on success)")
    args = ap.parse_args()

    exe = os.path.join(args.build, "kurvo")
    if not os.access(exe, os.X_OK):
        print("run-determinism: no kurvo in %s" % args.build, file=sys.stderr)
        return 2
    work = args.keep or tempfile.mkdtemp(prefix="kurvo-determinism-")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", **SANITIZER_ENV)
    base = ["--headless", "--%s" % args.player, "--matches", str(args.matches), "--seed", str(args.seed)]

    def run(i, extra):
        folder = os.path.join(work, "run%03d" % i)
        os.makedirs(folder, exist_ok=True)
        trace = os.path.join(folder, "trace.jsonl")
        e = dict(env, MALLOC_PERTURB_=str(1 + (i * 37) % 254), KURVO_DETERMINISM_PAD="x" * (i * 61 % 4096))
        with open(os.path.join(folder, "err"), "wb") as err:
            status = subprocess.call([exe] + extra + ["--data-dir", os.path.join(folder, "data"), "--trace", trace],
                                     env=e, stdout=subprocess.DEVNULL, stderr=err)
        with open(os.path.join(folder, "err"), "rb") as f:
            errors = f.read()
        reported = b"Sanitizer" in errors or b"runtime error" in errors
        return i, status, (digest(trace) if os.path.exists(trace) else None), reported

    started = time.time()
    loaders = [busy() for _ in range(max(0, args.load))]
    try:
        # The recorded run first: the others are compared to it, the replays play its tape.
        tape = os.path.join(work, "tape.jsonl")
        first = run(0, base + ["--record", tape])
        replays = max(1, args.runs // 8)
        plans = [(i, base) for i in range(1, args.runs - replays)]
        plans += [(i, ["--headless", "--replay", tape]) for i in range(args.runs - replays, args.runs)]
        with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            results = [first] + list(pool.map(lambda p: run(*p), plans))
    finally:
        for p in loaders:
            p.kill()
            p.wait()

    failed = [r for r in results if r[1] != 0 or r[2] is None or r[3]]
    traces = {}
    for i, _, h, _ in results:
        traces.setdefault(h, []).append(i)
    reference = first[2]
    for h, runs in sorted(traces.items(), key=lambda t: -len(t[1])):
        mark = "reference" if h == reference else "DIFFERS"
        print("%s %s: %d run(s) %s" % (h and h[:16], mark, len(runs), runs[:12]))
    for i, status, h, reported in failed:
        print("run %d failed: status %d%s (files in %s)" % (i, status, ", sanitizer report" if reported else "",
                                                            os.path.join(work, "run%03d" % i)))
    ok = not failed and len(traces) == 1
    print(json.dumps({"runs": len(results), "distinct_traces": len(traces), "failed": len(failed),
                      "load_processes": args.load, "jobs": args.jobs, "wall_seconds": round(time.time() - started, 1),
                      "build": os.path.abspath(args.build), "passed": ok}))
    if ok and not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    elif not ok:
        print("run-determinism: files kept in %s" % work, file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
