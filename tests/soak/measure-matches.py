#!/usr/bin/env python3
"""Plays many seeded bot matches headless, spread over levels 1 to 20, and measures from their traces
what a player meets in a match:

- no car dies before the HUD shows GO (the lobby starts every match with all its cars);
- no match's play (GO to the outcome) lasts more than three minutes of game time;
- every declared win ("Human Player Winner") ends as a win, with rank 1;
- every car brought back after the continue video is a fresh car of its model (the scale and mass
  of that model's first car in the run), the follow camera is on it in the frame it appears, and
  it is drawn at that scale (plus 0.2 per knock-out it made) when it dies.

It also counts, as figures, the duels (stretches of play with only the human and one rival left,
each ended by one of the two going out) and how many of them the human won, and how long each
car brought back after the continue video stayed in play (those out within 2 and within 3 s).

Each run starts from stored progress at its own level and round index and plays --matches-per-run
matches with --check-invariants; --jobs runs go at once. Prints one line per run that broke
something and a JSON line of figures; exits 0 only when nothing broke.

  tests/soak/measure-matches.py --build build/release --runs 40 --matches-per-run 25
"""
import argparse
import json
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parents[2]
PLAY_LIMIT = 180.0
GROWTH = 0.2


def analyse(trace_path):
    """Figures and faults of one run's trace."""
    matches = []  # dicts: lobby, go, end, died_before_go, won_declared, outcome
    current = None
    first_car = {}  # model name -> (scale, mass) of its first human car in the run
    respawn = None
    faults = []
    respawns = 0
    humans = set()  # names of the human's cars
    duels = duels_won = 0
    continues_out = []  # seconds each car brought back stayed in play, when it went out
    with open(trace_path, errors="replace") as f:
        for line in f:
            try:
                e = json.loads(line)
            except ValueError:
                continue  # a stopped run may end inside a line
            kind, t = e.get("kind"), e.get("t", 0.0)
            if kind == "screen" and e.get("op") == "ActivateGameInstructionPanel":
                if e.get("flag"):
                    current = {"lobby": t, "go": None, "died_before_go": 0, "won": None, "outcome": None,
                               "spawned": 0, "human": True, "rivals": 0, "duel": False}
                    matches.append(current)
                    respawn = None  # a car brought back that lived to the end of its match
                elif current is not None and current["go"] is None:
                    current["go"] = t
                    current["rivals"] = current["spawned"]
                    current["duel"] = current["rivals"] == 1
                continue
            if kind != "match" or current is None and e.get("event") != "spawn":
                continue
            event = e.get("event")
            if event == "spawn" and e.get("human"):
                humans.add(e.get("car"))
            if current is not None and current["go"] is not None and event in ("died", "respawn"):
                before = current["duel"]
                if event == "respawn":
                    current["human"] = True
                elif e.get("car") in humans:
                    current["human"] = False
                else:
                    current["rivals"] -= 1
                if before and current["rivals"] < 1:
                    duels, duels_won = duels + 1, duels_won + 1
                elif before and not current["human"]:
                    duels += 1
                current["duel"] = current["human"] and current["rivals"] == 1
            if event == "spawn":
                if e.get("human") and e.get("car") not in first_car:
                    first_car[e["car"]] = (e.get("scale"), e.get("mass"))
                if current is not None and current["go"] is None and not e.get("human"):
                    current["spawned"] += 1
            elif event == "died":
                if current["go"] is None:
                    current["died_before_go"] += 1
                if respawn is not None:
                    if e.get("by") == respawn["car"]:
                        respawn["kills"] += 1
                    if e.get("car") == respawn["car"]:
                        continues_out.append(t - respawn["t"])
                        want = respawn["scale"] + GROWTH * respawn["kills"]
                        if abs(e.get("scale", -1) - want) > 1e-3:
                            faults.append("t=%.2f the car brought back is drawn at %.3f, not %.3f" %
                                          (t, e.get("scale", -1), want))
                        respawn = None
            elif event == "respawn":
                respawns += 1
                start = first_car.get(e.get("car"))
                if start is None or (e.get("scale"), e.get("mass")) != start:
                    faults.append("t=%.2f respawn of %s with scale %s mass %s, its model started at %s" %
                                  (t, e.get("car"), e.get("scale"), e.get("mass"), start))
                respawn = {"car": e.get("car"), "frame": e.get("frame"), "t": t, "scale": e.get("scale") or 0,
                           "kills": 0, "camera": False}
                current["respawn"] = respawn
            elif event == "camera":
                r = current.get("respawn")
                if r is not None and e.get("frame") == r["frame"] and e.get("car") == r["car"]:
                    r["camera"] = True
            elif event == "won":
                current["won"] = e.get("rank")
            elif event == "outcome":
                current["outcome"] = e
                current["end"] = t
    figures = {"matches": 0, "died_before_go": 0, "longest_play": 0.0, "over_limit": 0, "wins_declared": 0,
               "declared_wins_lost": 0, "wins_not_rank_1": 0, "respawns": respawns, "respawns_without_camera": 0,
               "duels": duels, "duels_won": duels_won, "continues_out": len(continues_out),
               "continues_out_within_2s": sum(1 for d in continues_out if d <= 2.0),
               "continues_out_within_3s": sum(1 for d in continues_out if d <= 3.0)}
    for m in matches:
        if m["outcome"] is None or m["go"] is None:
            continue  # the run ended inside this match
        figures["matches"] += 1
        figures["died_before_go"] += m["died_before_go"]
        if m["died_before_go"]:
            faults.append("t=%.2f %d cars died before GO" % (m["lobby"], m["died_before_go"]))
        play = m["end"] - m["go"]
        figures["longest_play"] = max(figures["longest_play"], play)
        if play > PLAY_LIMIT:
            figures["over_limit"] += 1
            faults.append("t=%.2f a match played %.1f s" % (m["go"], play))
        won = m["outcome"].get("won")
        if m["won"] is not None:
            figures["wins_declared"] += 1
            if not won:
                figures["declared_wins_lost"] += 1
                faults.append("t=%.2f a declared win ended as a loss" % m["end"])
        if won and m["outcome"].get("rank") != 1:
            figures["wins_not_rank_1"] += 1
            faults.append("t=%.2f a win with rank %s" % (m["end"], m["outcome"].get("rank")))
        r = m.get("respawn")
        if r is not None and not r["camera"]:
            figures["respawns_without_camera"] += 1
            faults.append("t=%.2f the camera is not on the car brought back" % m["end"])
    return figures, faults


def one_run(build, folder, index, args):
    level = args.levels[index % len(args.levels)]
    round_index = index % 3
    seed = args.seed + index
    data = folder / ("run%03d" % index)
    subprocess.run([str(build / "store_progress"), str(data), str(round_index), str(level)], check=True)
    trace = data / "trace.jsonl"
    command = [str(build / "kurvo"), "--headless", "--bot", "--matches", str(args.matches_per_run), "--seed",
               str(seed), "--data-dir", str(data), "--trace", str(trace), "--check-invariants"]
    run = subprocess.run(command, capture_output=True, text=True, env={"SDL_AUDIODRIVER": "dummy"})
    figures, faults = analyse(trace)
    if run.returncode != 0:
        faults.append("exit status %d: %s" % (run.returncode, run.stderr.strip().splitlines()[-1:]))
    return {"seed": seed, "level": level, "round_index": round_index, "figures": figures, "faults": faults}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(HERE / "build" / "release"))
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--matches-per-run", type=int, default=25)
    parser.add_argument("--seed", type=int, default=1000, help="seed of the first run; run i uses seed + i")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--levels", default="1-20",
                        help="levels the runs start at in turn: a range A-B or a list A,B,C (default 1-20)")
    parser.add_argument("--keep", help="folder for the runs' data and traces (default: a new one in /tmp)")
    args = parser.parse_args()
    if "-" in args.levels:
        low, high = (int(v) for v in args.levels.split("-"))
        args.levels = list(range(low, high + 1))
    else:
        args.levels = [int(v) for v in args.levels.split(",")]
    build = Path(args.build).resolve()
    folder = Path(args.keep) if args.keep else Path(tempfile.mkdtemp(prefix="kurvo-measure-"))
    folder.mkdir(parents=True, exist_ok=True)
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda i: one_run(build, folder, i, args), range(args.runs)))
    total = {}
    for r in results:
        for key, value in r["figures"].items():
            total[key] = max(total.get(key, 0), value) if key == "longest_play" else total.get(key, 0) + value
        for fault in r["faults"]:
            print("seed %d (level %d, round %d): %s" % (r["seed"], r["level"], r["round_index"], fault))
    total["longest_play"] = round(total.get("longest_play", 0.0), 1)
    if total.get("duels"):
        total["duel_share_won"] = round(total["duels_won"] / total["duels"], 3)
    total["runs"] = len(results)
    total["faults"] = sum(len(r["faults"]) for r in results)
    total["folder"] = str(folder)
    print(json.dumps(total, sort_keys=True))
    return 0 if total["faults"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
