#!/usr/bin/env python3
"""The long soak: many monkey and bot matches in a row, headless, with the invariants checked after
every match, under the sanitizers by default. Each player runs in its own data folder, both at once.

A run passes when every match went through, no invariant broke, the sanitizers said nothing, and
memory after the last match is within 10 % of memory after a tenth of the run (match 20 of 200):
the live heap always, resident memory too where the build does not hold freed blocks back.

Prints one line per player and a JSON line with the figures; exits 0 only when every run passed.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parents[2]
SANITIZER_REPORT = re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|Undefined|Leak)")
GROWTH = 1.10


def sanitizer_environment():
    # The same settings as the asan test preset; a build without the sanitizers ignores them.
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1")
    env.setdefault("LSAN_OPTIONS", f"suppressions={HERE}/tests/sanitizers/lsan-third-party.supp:print_suppressions=0")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    env["SDL_AUDIODRIVER"] = "dummy"
    return env


def tail(path, lines):
    try:
        text = "".join(path.read_text(errors="replace").splitlines(keepends=True)[-lines:])
        # A stopped run's trace may end inside a line.
        return text if not text or text.endswith("\n") else text + "\n"
    except OSError:
        return ""


class MatchWatch:
    """Follows a run's trace and tells when its last game over is too long ago (a match that never ends)."""

    def __init__(self, trace):
        self.trace = trace
        self.offset = 0
        self.partial = b""
        self.game_overs = 0
        self.last_game_over = time.monotonic()

    def poll(self):
        try:
            with open(self.trace, "rb") as f:
                f.seek(self.offset)
                chunk = f.read()
        except OSError:
            return
        self.offset += len(chunk)
        lines = (self.partial + chunk).split(b"\n")
        self.partial = lines.pop()
        found = sum(1 for line in lines if b'"name":"GameOver"' in line)
        if found:
            self.game_overs += found
            self.last_game_over = time.monotonic()

    def quiet_for(self):
        return time.monotonic() - self.last_game_over


def judge(player, status, out, err, matches, early):
    """What went wrong with one player's run (empty when it passed), and its figures."""
    why = []
    if status != 0:
        why.append(f"exit status {status}")
    if SANITIZER_REPORT.search(err):
        why.append("sanitizer report")
    summary = {}
    for line in reversed(out.splitlines()):
        try:
            summary = json.loads(line)
            break
        except ValueError:
            continue
    if not summary:
        why.append("no summary")

    def at(key, match):
        values = summary.get(key) or []
        return values[match - 1] if len(values) >= match else 0

    figures = {
        "status": status,
        "matches": summary.get("matches", 0),
        "frames": summary.get("frames", 0),
        "game_seconds": round(summary.get("game_seconds", 0.0), 1),
        "wall_seconds": round(summary.get("wall_seconds", 0.0), 1),
        "invariants_checked": summary.get("invariants_checked", 0),
        "invariants_broken": summary.get("invariants_broken", 0),
        "freed_memory_held": summary.get("freed_memory_held", False),
        "early_match": early,
        "resident_kb_early": at("resident_kb", early),
        "resident_kb_last": at("resident_kb", matches),
        "heap_kb_early": at("heap_kb", early),
        "heap_kb_last": at("heap_kb", matches),
    }
    if figures["matches"] != matches:
        why.append(f"{figures['matches']} of {matches} matches")
    if figures["invariants_checked"] != matches:
        why.append(f"invariants checked after {figures['invariants_checked']} matches")
    if figures["invariants_broken"]:
        why.append(f"{figures['invariants_broken']} broken invariants")
    kinds = [("live heap", "heap_kb")]
    if not figures["freed_memory_held"]:
        kinds.append(("resident memory", "resident_kb"))
    for name, key in kinds:
        first, last = figures[key + "_early"], figures[key + "_last"]
        if first <= 0 or last <= 0:
            why.append(f"no {name} figures")
        elif last > first * GROWTH:
            why.append(f"{name} grew from {first} kB after match {early} to {last} kB after match {matches}")
    return why, figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(HERE / "build" / "asan"), help="the build folder holding kurvo")
    parser.add_argument("--matches", type=int, default=200)
    parser.add_argument("--seed", type=int, default=5)
    parser.add_argument("--player", choices=["monkey", "bot", "both"], default="both")
    parser.add_argument("--stall-seconds", type=float, default=600,
                        help="end a run whose last game over is this many wall seconds ago (default 600)")
    parser.add_argument("--keep", help="where the summaries, stderr and traces go (default: a new temporary folder)")
    args = parser.parse_args()
    if args.matches < 1:
        parser.error("--matches must be 1 or more")
    exe = Path(args.build) / "kurvo"
    if not os.access(exe, os.X_OK):
        parser.error(f"no kurvo in {args.build} (build it first)")
    keep = Path(args.keep) if args.keep else Path(tempfile.mkdtemp(prefix="kurvo-soak."))
    keep.mkdir(parents=True, exist_ok=True)
    players = ["monkey", "bot"] if args.player == "both" else [args.player]
    # The early memory figure waits until the first matches have filled every pool and cache.
    early = max(1, args.matches // 10)

    env = sanitizer_environment()
    runs = {}
    for p in players:
        data = keep / f"{p}-data"
        data.mkdir(exist_ok=True)
        for old in data.iterdir():
            old.unlink()
        out, err = open(keep / f"{p}-summary.json", "w"), open(keep / f"{p}-stderr.txt", "w")
        command = [str(exe), "--headless", "--check-invariants", f"--{p}", "--matches", str(args.matches),
                   "--seed", str(args.seed), "--data-dir", str(data), "--trace", str(keep / f"{p}-trace.jsonl")]
        (keep / f"{p}-trace.jsonl").unlink(missing_ok=True)
        runs[p] = (subprocess.Popen(command, stdout=out, stderr=err, env=env), out, err,
                   MatchWatch(keep / f"{p}-trace.jsonl"))

    stalled = {}
    while any(process.poll() is None for process, *_ in runs.values()):
        for p, (process, _, _, watch) in runs.items():
            if process.poll() is not None or p in stalled:
                continue
            watch.poll()
            if watch.quiet_for() > args.stall_seconds:
                stalled[p] = watch.game_overs
                process.kill()
        time.sleep(1)

    failed = False
    figures = {}
    for p, (process, out, err, watch) in runs.items():
        status = process.wait()
        out.close()
        err.close()
        why, figures[p] = judge(p, status, (keep / f"{p}-summary.json").read_text(errors="replace"),
                                (keep / f"{p}-stderr.txt").read_text(errors="replace"), args.matches, early)
        if p in stalled:
            # Killed on purpose: what else is missing follows from that.
            why = [f"no game over for {args.stall_seconds:.0f} wall s after match {stalled[p]}: stopped"] + [
                w for w in why if w == "sanitizer report"]
            figures[p]["stalled_after_match"] = stalled[p]
        f = figures[p]
        if not why:
            print(f"soak {p}: passed: {f['matches']} matches, {f['frames']} frames, {f['game_seconds']:.0f} game s, "
                  f"{f['wall_seconds']:.0f} wall s; after match {early} / {args.matches}: resident "
                  f"{f['resident_kb_early']} / {f['resident_kb_last']} kB, live heap {f['heap_kb_early']} / "
                  f"{f['heap_kb_last']} kB")
        else:
            failed = True
            print(f"soak {p}: FAILED ({'; '.join(why)}): {f['matches']} matches, {f['frames']} frames; files in {keep}")
            print(f"--- stderr tail ({keep / (p + '-stderr.txt')})\n{tail(keep / (p + '-stderr.txt'), 20)}", end="")
            print(f"--- trace tail ({keep / (p + '-trace.jsonl')})\n{tail(keep / (p + '-trace.jsonl'), 15)}", end="")
    print(json.dumps(figures))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
