#!/usr/bin/env python3
"""Memory of long task lists: one `quorvex-convert --jobs 4` over 200 inputs against the same
over 16, on the same short clip (2 s, 1280x720 H.264 + AAC, copied under 200 names), each
converted to MPEG-4 + MP2 in AVI. A finished task must give back what it used, so the peak
of the long list should stay close to that of the short one (target: at most 1.2 times).
The ffmpeg command-line program converting the clip once is printed beside, for scale.
Outputs are checked by ffprobe. Run by hand only.

Usage: bench/batch_memory.py BUILD/bin/quorvex-convert [--runs N] [--work DIR] [--long N] [--size WxH]
"""
import argparse
import glob
import os
import shutil
import statistics
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import benchlib  # noqa: E402

SETTINGS = ["--vcodec", "mpeg4", "--vb", "800k", "--acodec", "mp2", "--ab", "128k"]
FFMPEG_SETTINGS = ["-c:v", "mpeg4", "-b:v", "800k", "-c:a", "mp2", "-b:a", "128k"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("convert", help="the quorvex-convert program")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", default=None, help="folder for clips and outputs (default: $TMPDIR/qv-bench)")
    ap.add_argument("--long", type=int, default=200, help="tasks in the long list")
    ap.add_argument("--short", type=int, default=16, help="tasks in the short list")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--size", default="1280x720", help="picture size of the clip")
    args = ap.parse_args()
    work = benchlib.work_folder(args.work)
    clip = benchlib.make_clip(os.path.join(work, "memory-clip-%s.mp4" % args.size), 2,
                              "testsrc2=size=%s:rate=25" % args.size)
    inputs_dir = os.path.join(work, "memory-inputs-%s" % args.size)
    os.makedirs(inputs_dir, exist_ok=True)
    inputs = []
    for i in range(max(args.long, args.short)):
        path = os.path.join(inputs_dir, "clip%03d.mp4" % i)
        if not os.path.exists(path):
            shutil.copyfile(clip, path)
        inputs.append(path)

    def ours(count):
        out = os.path.join(work, "memory-out-%d" % count)
        shutil.rmtree(out, ignore_errors=True)
        return [args.convert] + inputs[:count] + SETTINGS + [
            "--jobs", str(args.jobs), "--ext", "avi", "--loglevel", "error", "-o", out], out

    single = os.path.join(work, "memory-ffmpeg.avi")
    theirs = [benchlib.FFMPEG, "-nostdin", "-v", "error", "-y", "-i", clip] + FFMPEG_SETTINGS + [single]

    peaks = {args.short: [], args.long: [], "ffmpeg": []}
    print(benchlib.load_text() + " (before)")
    for run in range(args.runs):
        for count in (args.short, args.long):
            cmd, out = ours(count)
            wall, _, peak = benchlib.run_measured(cmd)
            outputs = sorted(glob.glob(os.path.join(out, "*.avi")))
            if len(outputs) != count:
                sys.exit("%d outputs for %d inputs" % (len(outputs), count))
            for path in (outputs[0], outputs[-1]):
                info = benchlib._probe(path)
                if abs(float(info["format"]["duration"]) - 2.0) > 0.2:
                    sys.exit("%s: duration %s" % (path, info["format"]["duration"]))
            peaks[count].append(peak)
            print("run %d: %3d tasks %.1f s, peak %d kB" % (run + 1, count, wall, peak), flush=True)
        peaks["ffmpeg"].append(benchlib.run_measured(theirs)[2])
    print(benchlib.load_text() + " (after)")
    short, long_ = statistics.median(peaks[args.short]), statistics.median(peaks[args.long])
    ffmpeg = statistics.median(peaks["ffmpeg"])
    print("median peak: %d tasks %d kB, %d tasks %d kB, ffmpeg (one file) %d kB" % (
        args.short, short, args.long, long_, ffmpeg))
    print("peak-memory ratio (%d tasks/%d tasks): %.3f  (target <= 1.20)" % (args.long, args.short, long_ / short))
    print("peak-memory ratio (%d tasks/ffmpeg one file): %.3f" % (args.short, short / ffmpeg))


if __name__ == "__main__":
    main()
