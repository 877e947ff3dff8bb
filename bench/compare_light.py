#!/usr/bin/env python3
"""Light work, where the converter's own overhead shows: a stream-copy remux of a generated
20-second 1280x720 clip (MP4 to Matroska) and a sound-only conversion of a generated
60-second tone (AAC to MP3 128 kbit/s), each with quorvex-convert and with the ffmpeg
command-line program, alternating. Prints the median wall-time, CPU and peak-memory ratios,
quorvex-convert over ffmpeg. Outputs are checked by ffprobe before anything is timed. Run by
hand only.

Usage: bench/compare_light.py BUILD/bin/quorvex-convert [--runs N] [--work DIR]
"""
import argparse
import os
import shlex
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import benchlib  # noqa: E402


def make_tone(path, seconds):
    """An AAC tone in MP4, kept between runs."""
    if not os.path.exists(path):
        partial = path + ".part.m4a"
        subprocess.run([benchlib.FFMPEG, "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=44100:duration=%d" % seconds,
                        "-c:a", "aac", "-b:a", "128k", partial], check=True)
        os.replace(partial, path)
    return path


def check_same(ours, theirs, expect_seconds):
    """Exits unless both outputs have the same container and streams and last about the
    expected time."""
    a, b = benchlib.probe_summary(ours), benchlib.probe_summary(theirs)
    problems = []
    if a["format"] != b["format"]:
        problems.append("containers %s / %s" % (a["format"], b["format"]))
    if abs(a["duration"] - expect_seconds) > 0.2:
        problems.append("duration %.3f s, expected %d s" % (a["duration"], expect_seconds))
    kinds = lambda s: [(x["type"], x["codec"], x.get("size"), x.get("rate"), x.get("channels")) for x in s["streams"]]
    if kinds(a) != kinds(b):
        problems.append("streams %s / %s" % (kinds(a), kinds(b)))
    if problems:
        sys.exit("outputs differ (%s vs %s):\n%s" % (ours, theirs, "\n".join(problems)))
    return "%s: %s, %.2f s" % (a["format"], ", ".join(x["codec"] for x in a["streams"]), a["duration"])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("convert", help="the quorvex-convert program")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--work", default=None, help="folder for clips and outputs (default: $TMPDIR/qv-bench)")
    args = ap.parse_args()
    work = benchlib.work_folder(args.work)
    clip = benchlib.make_clip(os.path.join(work, "clip720-20s.mp4"), 20)
    tone = make_tone(os.path.join(work, "tone-60s.m4a"), 60)
    quiet = ["--overwrite", "--loglevel", "error"]
    ffmpeg = [benchlib.FFMPEG, "-nostdin", "-v", "error", "-y"]
    cases = [
        ("stream-copy remux", 20, "remux-quorvex.mkv", "remux-ffmpeg.mkv",
         lambda out: [args.convert, clip, "--vcodec", "copy", "--acodec", "copy"] + quiet + ["-o", out],
         lambda out: ffmpeg + ["-i", clip, "-c", "copy", out]),
        ("sound-only conversion", 60, "tone-quorvex.mp3", "tone-ffmpeg.mp3",
         lambda out: [args.convert, tone, "--acodec", "libmp3lame", "--ab", "128k"] + quiet + ["-o", out],
         lambda out: ffmpeg + ["-i", tone, "-c:a", "libmp3lame", "-b:a", "128k", out]),
    ]
    ratios = []
    for title, seconds, ours_name, theirs_name, ours_cmd, theirs_cmd in cases:
        print("== " + title)
        ours_out, theirs_out = os.path.join(work, ours_name), os.path.join(work, theirs_name)
        contestants = [("quorvex-convert", ours_cmd(ours_out)), ("ffmpeg", theirs_cmd(theirs_out))]
        for _, cmd in contestants:
            benchlib.run_measured(cmd)
        print("outputs:", check_same(ours_out, theirs_out, seconds))
        for _, cmd in contestants:
            print("  " + shlex.join(cmd))
        ratios.append((title, benchlib.compare(contestants, args.runs, (1.0, None))[0]))
    print("== summary")
    for title, ratio in ratios:
        print("%-22s wall-time ratio %.3f  (target <= 1.00)" % (title, ratio))


if __name__ == "__main__":
    main()
