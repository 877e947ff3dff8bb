#!/usr/bin/env python3
"""Single file: converts one generated 20-second 1280x720 clip with quorvex-convert and with
the ffmpeg command-line program (libx264 816 kbit/s 640x480 + libmp3lame 128 kbit/s, MP4),
alternating, and prints the median wall-time and peak-memory ratios, quorvex-convert over
ffmpeg. Both outputs are checked by ffprobe before anything is timed. Run by hand only.

Usage: bench/compare_ffmpeg.py BUILD/bin/quorvex-convert [--runs N] [--work DIR]
                               [--driver BUILD/bin/qv_bench_convert]
--driver also times the engine alone (one job on the calling thread, no component), for
telling the engine's cost from the converter's; the reported ratio stays quorvex-convert's.
"""
import argparse
import os
import shlex
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import benchlib  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("convert", help="the quorvex-convert program")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", default=None, help="folder for clips and outputs (default: $TMPDIR/qv-bench)")
    ap.add_argument("--driver", default=None, help="qv_bench_convert, timed as a third contestant")
    args = ap.parse_args()
    work = benchlib.work_folder(args.work)
    clip = benchlib.make_clip(os.path.join(work, "clip720-20s.mp4"), 20)
    ours_out = os.path.join(work, "single-quorvex.mp4")
    theirs_out = os.path.join(work, "single-ffmpeg.mp4")
    ours = [args.convert, clip] + benchlib.QV_SETTINGS + ["--overwrite", "--loglevel", "error", "-o", ours_out]
    theirs = [benchlib.FFMPEG, "-nostdin", "-v", "error", "-y", "-i", clip] + benchlib.FFMPEG_SETTINGS + [theirs_out]
    contestants = [("quorvex-convert", ours), ("ffmpeg", theirs)]
    if args.driver:
        driver_out = os.path.join(work, "single-engine.mp4")
        contestants.append(("engine (driver)", [
            args.driver, clip, driver_out, "vcodec=libx264", "b=816k", "s=640x480",
            "acodec=libmp3lame", "ab=128k"]))
    # One untimed round: warms the caches and gives the outputs to check.
    for _, cmd in contestants:
        benchlib.run_measured(cmd)
    print("outputs:", benchlib.check_equivalent(ours_out, theirs_out, 20))
    if args.driver:
        benchlib.check_equivalent(driver_out, theirs_out, 20)
    for _, cmd in contestants:
        print("  " + shlex.join(cmd))
    benchlib.compare(contestants, args.runs, (1.05, 1.3))


if __name__ == "__main__":
    main()
