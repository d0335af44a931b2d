#!/usr/bin/env python3
"""Runs the game headless on copies of assets/ with one file changed in one way, for every content
file and every attack, and counts how the runs end:

- deep:  the file's first value replaced by an array nested 100,000 deep;
- 1e12:  the file's first number replaced by 1e12;
- -1e12: the same, negative;
- 1e400: the same with 1e400, which JSON readers take as infinity.

A run ends "refused" when it exits with status 2 and its last line names the changed file;
"played" when it exits 0 with its summary; anything else (a signal, another status, a line that
names no file, a run that needs more than --timeout seconds) is a fault and printed. Prints one
JSON line of counts per attack; exits 0 only when there was no fault.

  tests/soak/attack-assets.py --build build/debug --jobs 4
"""
import argparse
import json
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parents[2]
DEEP = 100_000


def outside_strings(text, start=0):
    """(index, character) of each character outside strings from `start`, and (index, STRING) at the
    closing quote of each string."""
    k, in_string = start, False
    while k < len(text):
        c = text[k]
        if in_string:
            if c == "\\":
                k += 1
            elif c == '"':
                in_string = False
                yield k, STRING
        elif c == '"':
            in_string = True
        else:
            yield k, c
        k += 1


STRING = object()


def first_value_span(text):
    """Start and end of the first value inside the top-level object or array, or None."""
    i = text.find("{")
    j = text.find("[")
    if i < 0 and j < 0:
        return None
    if i < 0 or (0 <= j < i):
        start = j + 1  # first element of an array
    else:
        colon = text.find(":", i)
        if colon < 0:
            return None
        start = colon + 1
    while start < len(text) and text[start] in " \t\r\n":
        start += 1
    depth = 0
    for k, c in outside_strings(text, start):
        if c is STRING:
            if depth == 0:
                return start, k + 1
        elif c in "[{":
            depth += 1
        elif c in "]}":
            if depth == 0:
                return start, k
            depth -= 1
            if depth == 0:
                return start, k + 1
        elif c == "," and depth == 0:
            return start, k
    return None


NUMBER = re.compile(r"-?\d+(\.\d+)?([eE][+-]?\d+)?")


def first_number_span(text):
    """Start and end of the first number outside strings, or None."""
    for k, c in outside_strings(text):
        if c is not STRING and (c == "-" or c.isdigit()):
            m = NUMBER.match(text, k)
            return m.start(), m.end()
    return None


def attacked(text, attack):
    if attack == "deep":
        span = first_value_span(text)
        replacement = "[" * DEEP + "]" * DEEP
    else:
        span = first_number_span(text)
        replacement = attack
    if span is None:
        return None
    return text[: span[0]] + replacement + text[span[1] :]


def run_one(exe, assets, rel, attack, timeout):
    with tempfile.TemporaryDirectory(prefix="kurvo-attack-") as tmp:
        root = Path(tmp) / "assets"
        shutil.copytree(assets, root)
        target = root / rel
        changed = attacked(target.read_text(), attack)
        if changed is None:
            return rel, "skipped", ""
        target.write_text(changed)
        env = {"KURVO_ASSETS": str(root), "SDL_AUDIODRIVER": "dummy", "PATH": "/usr/bin:/bin"}
        cmd = [exe, "--headless", "--bot", "--matches", "1", "--seed", "3", "--data-dir", str(Path(tmp) / "data")]
        try:
            p = subprocess.run(cmd, env=env, capture_output=True, text=True, errors="replace", timeout=timeout)
        except subprocess.TimeoutExpired:
            return rel, "fault", "no end within %d s" % timeout
        err = p.stderr.strip().splitlines()
        last = err[-1] if err else ""
        if p.returncode == 2 and rel in last and len(last) < 400:
            return rel, "refused", last
        if p.returncode == 0 and p.stdout.strip().startswith("{"):
            return rel, "played", ""
        return rel, "fault", "status %d: %s" % (p.returncode, last[:300])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build/debug")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=int, default=120)
    ap.add_argument("--attacks", default="deep,1e12,-1e12,1e400")
    ap.add_argument("--only", default="", help="a substring of the files to attack")
    args = ap.parse_args()
    exe = str((HERE / args.build / "kurvo").resolve())
    assets = HERE / "assets"
    files = sorted(str(p.relative_to(assets)) for p in assets.rglob("*.json") if args.only in str(p))
    faults = 0
    for attack in args.attacks.split(","):
        with ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(lambda rel: run_one(exe, assets, rel, attack, args.timeout), files))
        counts = {"attack": attack, "files": len(files), "refused": 0, "played": 0, "fault": 0, "skipped": 0}
        for rel, outcome, detail in results:
            counts[outcome] += 1
            if outcome == "fault":
                faults += 1
                print("%s %s: %s" % (attack, rel, detail))
        print(json.dumps(counts), flush=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
