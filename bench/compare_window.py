#!/usr/bin/env python3
"""The main window against quorvex-convert: converts the 20-second 1280x720 clip to the same
output type through the real window (qv_bench_window drops the file, answers the picker and
the options dialog with the type's defaults, starts the run and exits when it has ended) and
with `quorvex-convert --type`, alternating, and prints the median wall-time ratio, window over
converter. Both outputs are checked by ffprobe before anything is timed. Run by hand only.

Usage: bench/compare_window.py BUILD/bin [--type N] [--runs N] [--work DIR]
"""
import argparse
import os
import shlex
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import benchlib  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin", help="the build's bin folder (qv_bench_window, quorvex-convert)")
    ap.add_argument("--type", type=int, default=510, help="output type (default 510, MP4)")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", default=None, help="folder for clips and outputs (default: $TMPDIR/qv-bench)")
    args = ap.parse_args()
    work = benchlib.work_folder(args.work)
    clip = benchlib.make_clip(os.path.join(work, "clip720-20s.mp4"), 20)
    window_dir = os.path.join(work, "window")
    convert_dir = os.path.join(work, "convert")
    os.makedirs(window_dir, exist_ok=True)
    os.makedirs(convert_dir, exist_ok=True)
    window = [os.path.join(args.bin, "qv_bench_window"), str(args.type), window_dir, clip]
    convert = [os.path.join(args.bin, "quorvex-convert"), "--type", str(args.type), "--overwrite",
               "--loglevel", "error", clip, "-o", convert_dir]
    contestants = [("window", window), ("quorvex-convert", convert)]
    for _, cmd in contestants:
        benchlib.run_measured(cmd)
    outputs = [os.path.join(d, f) for d in (window_dir, convert_dir) for f in os.listdir(d)
               if f.startswith("clip720-20s.")]
    if len(outputs) != 2:
        sys.exit("expected one output in each folder, found: %s" % outputs)
    print("outputs:", benchlib.check_equivalent(outputs[0], outputs[1], 20))
    for _, cmd in contestants:
        print("  " + shlex.join(cmd))
    benchlib.compare(contestants, args.runs, (1.02, None))


if __name__ == "__main__":
    main()
