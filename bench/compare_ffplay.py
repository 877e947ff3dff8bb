#!/usr/bin/env python3
"""Playback: plays one generated 20-second 1920x1080 H.264 + AAC clip to its end with
quorvex-play --autoexit --stats and with ffplay -autoexit, both in a window on a private X
server (Xvfb) with SDL's dummy sound driver (which plays in real time), alternating, and
prints the median ratios of CPU time (user + system) and peak memory, quorvex-play over
ffplay, each player's dropped pictures and the largest audio-video difference either showed
after the first second. Run by hand only.

Usage: bench/compare_ffplay.py BUILD/bin/quorvex-play [--runs N] [--work DIR]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import benchlib  # noqa: E402

FFPLAY = "ffplay"
HERE = os.path.dirname(os.path.abspath(__file__))
XVFB = os.path.join(HERE, "..", "tests", "support", "xvfb")
TARGETS = {"cpu": 1.0, "memory": 1.3, "av": 0.04}

# quorvex-play --stats: "    5.23 s  A-V   0.012  dropped 3  aq ..."
OURS_LINE = re.compile(r"^\s*(\d+\.\d+) s\s+A-V\s+(-?\d+\.\d+)\s+dropped (\d+)", re.M)
# ffplay's status line: "   5.23 A-V:  0.012 fd=   3 aq= ..." (lines end in a carriage return)
THEIRS_LINE = re.compile(r"(-?\d+\.\d+) A-V:\s*(-?\d+\.\d+) fd=\s*(\d+)")


def parse(text, pattern):
    """Pictures dropped (the last count shown) and the largest |A-V| after the first second."""
    dropped, largest, seen = 0, 0.0, 0
    for m in pattern.finditer(text.replace("\r", "\n")):
        position, av, fd = float(m.group(1)), float(m.group(2)), int(m.group(3))
        seen += 1
        dropped = fd
        if position > 1.0:
            largest = max(largest, abs(av))
    if seen == 0:
        sys.exit("no status lines in:\n" + text[-2000:])
    return dropped, largest


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("play", help="the quorvex-play program")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", default=None, help="folder for the clip (default: $TMPDIR/qv-bench)")
    args = ap.parse_args()
    work = benchlib.work_folder(args.work)
    clip = benchlib.make_clip(os.path.join(work, "clip1080-20s.mp4"), 20, "testsrc2=size=1920x1080:rate=25")
    state = os.path.join(work, "xvfb")
    subprocess.run([XVFB, "start", state], check=True)
    try:
        with open(os.path.join(state, "display")) as f:
            display = f.read().strip()
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        contestants = [
            ("quorvex-play", [args.play, clip, "--autoexit", "--stats"], OURS_LINE),
            ("ffplay", [FFPLAY, "-autoexit", clip], THEIRS_LINE),
        ]
        print(subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip() + " (before)")
        results = {name: {"cpu": [], "peak": [], "dropped": [], "av": []} for name, _, _ in contestants}
        for i in range(args.runs):
            order = contestants if i % 2 == 0 else list(reversed(contestants))
            parts = []
            for name, cmd, pattern in order:
                wall, cpu, peak, err = benchlib.run_measured(cmd, env=env, want_stderr=True)
                dropped, av = parse(err, pattern)
                r = results[name]
                r["cpu"].append(cpu)
                r["peak"].append(peak)
                r["dropped"].append(dropped)
                r["av"].append(av)
                parts.append("%s wall %.1f s cpu %.2f s peak %d kB dropped %d max A-V %.3f s" % (
                    name, wall, cpu, peak, dropped, av))
            print("run %d: %s; %s" % (i + 1, "; ".join(parts), benchlib.load_text()), flush=True)
        print(subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip() + " (after)")
        for name, _, _ in contestants:
            r = results[name]
            print("%-13s median cpu %.2f s, median peak %d kB, median dropped %d, largest A-V %.3f s" % (
                name, statistics.median(r["cpu"]), statistics.median(r["peak"]),
                statistics.median(r["dropped"]), max(r["av"])))
        ours, theirs = results["quorvex-play"], results["ffplay"]
        cpu_ratio = statistics.median(ours["cpu"]) / statistics.median(theirs["cpu"])
        mem_ratio = statistics.median(ours["peak"]) / statistics.median(theirs["peak"])
        print("cpu-time ratio (quorvex-play/ffplay): %.3f  (target <= %.2f)" % (cpu_ratio, TARGETS["cpu"]))
        print("peak-memory ratio (quorvex-play/ffplay): %.3f  (target <= %.2f)" % (mem_ratio, TARGETS["memory"]))
        print("dropped pictures: quorvex-play %d, ffplay %d  (target: no more than ffplay)" % (
            statistics.median(ours["dropped"]), statistics.median(theirs["dropped"])))
        print("largest A-V difference after the first second: quorvex-play %.3f s, ffplay %.3f s"
              "  (target < %.2f s)" % (max(ours["av"]), max(theirs["av"]), TARGETS["av"]))
    finally:
        subprocess.run([XVFB, "stop", state])


if __name__ == "__main__":
    main()
