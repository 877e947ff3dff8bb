#!/usr/bin/env python3
"""Batch: converts four generated 10-second 1280x720 clips with one `quorvex-convert --jobs 2`
and with the ffmpeg command-line program run on the same four two at a time (as many at a
time as --jobs; each with its default threading), same encoders and settings (libx264
816 kbit/s 640x480 + libmp3lame 128 kbit/s, MP4). Alternating runs; prints the median
wall-time and peak-memory ratios, quorvex-convert over ffmpeg. Every output pair is checked
by ffprobe before anything is timed. The ffmpeg side's peak memory is that of its largest
single process, ours that of one process converting two files. Run by hand only.

Usage: bench/compare_batch.py BUILD/bin/quorvex-convert [--runs N] [--work DIR] [--jobs N]
"""
import argparse
import os
import shlex
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import benchlib  # noqa: E402

# Different moving pictures, so the four files are not the same work four times, and
# each needs about the whole bit rate (a still picture would need a few kbit/s).
PATTERNS = ["testsrc2=size=1280x720:rate=25",
            "testsrc=size=1280x720:rate=25",
            "testsrc2=size=1280x720:rate=25,noise=alls=10:allf=t",
            "cellauto=size=1280x720:rate=25:rule=110:random_fill_ratio=0.5,format=yuv420p"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("convert", help="the quorvex-convert program")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", default=None, help="folder for clips and outputs (default: $TMPDIR/qv-bench)")
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()
    work = benchlib.work_folder(args.work)
    clips_dir = os.path.join(work, "batch-clips")
    ours_dir = os.path.join(work, "batch-quorvex")
    theirs_dir = os.path.join(work, "batch-ffmpeg")
    for d in (clips_dir, ours_dir, theirs_dir):
        os.makedirs(d, exist_ok=True)
    names = ["clip%d.mp4" % (i + 1) for i in range(len(PATTERNS))]
    clips = [benchlib.make_clip(os.path.join(clips_dir, n), 10, p) for n, p in zip(names, PATTERNS)]
    ours = ([args.convert] + clips + benchlib.QV_SETTINGS +
            ["--jobs", str(args.jobs), "--ext", "mp4", "--overwrite", "--loglevel", "error", "-o", ours_dir])
    theirs = benchlib.in_lanes(
        [[benchlib.FFMPEG, "-nostdin", "-v", "error", "-y", "-i", c] + benchlib.FFMPEG_SETTINGS +
         [os.path.join(theirs_dir, n)] for c, n in zip(clips, names)], args.jobs)
    contestants = [("quorvex-convert", ours), ("ffmpeg x4 in %d" % args.jobs, theirs)]
    for _, cmd in contestants:
        benchlib.run_measured(cmd)
    for n in names:
        print("outputs %s:" % n, benchlib.check_equivalent(
            os.path.join(ours_dir, n), os.path.join(theirs_dir, n), 10))
    for _, cmd in contestants:
        print("  " + shlex.join(cmd))
    benchlib.compare(contestants, args.runs, (0.95, None))


if __name__ == "__main__":
    main()
