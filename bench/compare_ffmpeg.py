#!/usr/bin/env python3
"""Converts the same generated clip with the engine (qv_bench_convert) and with the ffmpeg
command-line program, alternating, and prints the median wall-time and peak-memory ratios,
engine over ffmpeg.

Usage: bench/compare_ffmpeg.py <qv_bench_convert> [--runs N] [--work DIR]
Build the driver in a release tree (without sanitizers) first, e.g.
  cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel qv_bench_convert
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(cmd):
    """Wall seconds and peak resident kilobytes of one command."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), err))
    return wall, usage.ru_maxrss


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("driver")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", default=None)
    args = ap.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="qv-bench-")
    os.makedirs(work, exist_ok=True)
    clip = os.path.join(work, "clip720.mp4")
    if not os.path.exists(clip):
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y",
                        "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=20",
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20",
                        "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                        "-c:a", "aac", "-b:a", "128k", "-shortest", clip], check=True)
    engine_out = os.path.join(work, "engine.mp4")
    ffmpeg_out = os.path.join(work, "ffmpeg.mp4")
    engine = [args.driver, clip, engine_out, "vcodec=libx264", "b=816k", "s=640x480",
              "acodec=libmp3lame", "ab=128k"]
    ffmpeg = ["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", clip,
              "-c:v", "libx264", "-b:v", "816k", "-s", "640x480",
              "-c:a", "libmp3lame", "-b:a", "128k", ffmpeg_out]
    walls = {"engine": [], "ffmpeg": []}
    peaks = {"engine": [], "ffmpeg": []}
    for i in range(args.runs):
        order = [("engine", engine), ("ffmpeg", ffmpeg)]
        if i % 2:
            order.reverse()
        for name, cmd in order:
            wall, peak = run(cmd)
            walls[name].append(wall)
            peaks[name].append(peak)
    for name in ("engine", "ffmpeg"):
        print("%-7s median wall %.3f s, median peak %d kB  (walls: %s)" % (
            name, statistics.median(walls[name]), statistics.median(peaks[name]),
            " ".join("%.2f" % w for w in walls[name])))
    wall_ratio = statistics.median(walls["engine"]) / statistics.median(walls["ffmpeg"])
    mem_ratio = statistics.median(peaks["engine"]) / statistics.median(peaks["ffmpeg"])
    print("wall-time ratio (engine/ffmpeg): %.3f  (target <= 1.05)" % wall_ratio)
    print("peak-memory ratio (engine/ffmpeg): %.3f  (target <= 1.3)" % mem_ratio)


if __name__ == "__main__":
    main()
