"""Shared parts of the benchmarks against the ffmpeg command-line program: clip generation,
timing with peak memory, the output checks and the report.

Peak memory is the "maximum resident set size" of /usr/bin/time (the figure its -v report
prints; read here with -f %M). /usr/bin/time takes it from wait4() on the one command it
runs, and Linux folds the peaks of every descendant that command waited for into that
figure, so it covers the whole process tree of one measured run: one quorvex-convert
process, or the shell running the ffmpeg runs. getrusage(RUSAGE_CHILDREN)
in this script would not do: it is a running maximum over every child the script ever
waited for (clip generation, ffprobe, earlier runs), so one run's peak could not be told
from another's.
"""
import json
import os
import re
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

FFMPEG = "ffmpeg"
FFPROBE = "ffprobe"
TIME = "/usr/bin/time"

# The work both sides do: H.264 at 816 kbit/s, 640x480, MP3 at 128 kbit/s, into MP4.
QV_SETTINGS = ["--vcodec", "libx264", "--vb", "816k", "--size", "640x480",
               "--acodec", "libmp3lame", "--ab", "128k"]
FFMPEG_SETTINGS = ["-c:v", "libx264", "-b:v", "816k", "-s", "640x480",
                   "-c:a", "libmp3lame", "-b:a", "128k"]


def work_folder(path):
    folder = path or os.path.join(tempfile.gettempdir(), "qv-bench")
    os.makedirs(folder, exist_ok=True)
    return folder


def make_clip(path, seconds, pattern="testsrc2=size=1280x720:rate=25"):
    """A 1280x720 H.264 + AAC clip from one of ffmpeg's synthetic sources (a filter chain
    without its duration), kept between runs."""
    if os.path.exists(path):
        return path
    partial = path + ".part.mp4"
    subprocess.run([FFMPEG, "-nostdin", "-v", "error", "-y",
                    "-f", "lavfi", "-i", pattern + ",trim=duration=%d" % seconds,
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=%d" % seconds,
                    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-b:a", "128k", "-shortest", partial], check=True)
    os.replace(partial, path)
    return path


def run_measured(cmd, env=None, want_stderr=False):
    """Wall seconds, CPU seconds (user + system) and peak resident kilobytes of one command
    and its descendants (and, with want_stderr, what it wrote on standard error)."""
    fd, report = tempfile.mkstemp(prefix="qv-bench-time-")
    os.close(fd)
    try:
        start = time.perf_counter()
        proc = subprocess.run([TIME, "-f", "%U %S %M", "-o", report] + cmd,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        wall = time.perf_counter() - start
        if proc.returncode != 0:
            sys.exit("failed (%d): %s\n%s" % (proc.returncode, shlex.join(cmd),
                                             proc.stderr.decode(errors="replace")))
        with open(report) as f:
            lines = [line for line in f.read().split("\n") if line.strip()]
        user, system, peak = lines[-1].split()
        if want_stderr:
            return wall, float(user) + float(system), int(peak), proc.stderr.decode(errors="replace")
        return wall, float(user) + float(system), int(peak)
    finally:
        os.remove(report)


def in_lanes(cmds, lanes):
    """One command running the given ones LANES at a time (command i in lane i mod LANES, each
    lane one after another), failing when any of them fails."""
    groups = [" && ".join(shlex.join(c) for c in cmds[lane::lanes]) for lane in range(lanes)]
    script = " ".join("( %s ) & p%d=$!;" % (g, i) for i, g in enumerate(groups))
    script += " ok=0; " + " ".join("wait $p%d || ok=1;" % i for i in range(lanes)) + " exit $ok"
    return ["sh", "-c", script]


def _probe(path):
    out = subprocess.run([FFPROBE, "-v", "error", "-print_format", "json", "-show_format",
                          "-show_streams", path], check=True, capture_output=True).stdout
    return json.loads(out)


def _x264_options(path):
    """The settings text libx264 writes into its stream, or None."""
    with open(path, "rb") as f:
        m = re.search(rb"x264 - core [^\x00]*", f.read())
    return m.group(0).decode(errors="replace") if m else None


def probe_summary(path):
    info = _probe(path)
    streams = []
    for s in info["streams"]:
        entry = {"type": s["codec_type"], "codec": s["codec_name"]}
        if s["codec_type"] == "video":
            entry["size"] = "%sx%s" % (s["width"], s["height"])
            entry["frames"] = s.get("nb_frames")
        else:
            entry["rate"] = s.get("sample_rate")
            entry["channels"] = s.get("channels")
        entry["bit_rate"] = int(s.get("bit_rate", 0))
        entry["duration"] = float(s.get("duration", 0))
        streams.append(entry)
    return {"format": info["format"]["format_name"], "streams": streams,
            "duration": float(info["format"]["duration"]), "x264": _x264_options(path)}


def check_equivalent(ours, theirs, expect_seconds):
    """Exits unless both outputs have the same container, codecs, sizes, settings, bit rates
    (within 5 %) and durations (within 0.1 s), and last about the expected time."""
    a, b = probe_summary(ours), probe_summary(theirs)
    problems = []
    if a["format"] != b["format"]:
        problems.append("containers %s / %s" % (a["format"], b["format"]))
    if abs(a["duration"] - expect_seconds) > 0.2:
        problems.append("duration %.3f s, expected %d s" % (a["duration"], expect_seconds))
    if len(a["streams"]) != len(b["streams"]):
        problems.append("stream counts %d / %d" % (len(a["streams"]), len(b["streams"])))
    for sa, sb in zip(a["streams"], b["streams"]):
        for key in sa:
            va, vb = sa[key], sb.get(key)
            if key == "bit_rate":
                ok = vb and abs(va - vb) <= 0.05 * vb
            elif key == "duration":
                ok = abs(va - vb) <= 0.1
            else:
                ok = va == vb
            if not ok:
                problems.append("%s stream %s: %s / %s" % (sa["type"], key, va, vb))
    # The thread counts say how the work was spread over the cores (tasks at once share them),
    # not how the pictures were coded.
    def coding(options):
        return re.sub(r" (lookahead_)?threads=\d+", "", options) if options else options
    if coding(a["x264"]) != coding(b["x264"]):
        problems.append("libx264 settings differ:\n  %s\n  %s" % (a["x264"], b["x264"]))
    if problems:
        sys.exit("outputs differ (%s vs %s):\n%s" % (ours, theirs, "\n".join(problems)))
    video = next(s for s in a["streams"] if s["type"] == "video")
    audio = next(s for s in a["streams"] if s["type"] == "audio")
    return "%s %s %d kbit/s + %s %d kbit/s, %.2f s" % (
        video["codec"], video["size"], round(video["bit_rate"] / 1000), audio["codec"],
        round(audio["bit_rate"] / 1000), a["duration"])


def load_text():
    return "load average %.2f %.2f %.2f on %d cores" % (os.getloadavg() + (os.cpu_count(),))


def compare(contestants, runs, targets):
    """Runs each (name, command) in turn, alternating the order, and prints medians and
    ratios of the first over the second. targets: (wall, memory) upper bounds or None.
    CPU time is printed too: on a loaded machine it tells more work from less CPU share."""
    walls = {name: [] for name, _ in contestants}
    cpus = {name: [] for name, _ in contestants}
    peaks = {name: [] for name, _ in contestants}
    print(load_text() + " (before)")
    for i in range(runs):
        order = list(contestants) if i % 2 == 0 else list(reversed(contestants))
        for name, cmd in order:
            wall, cpu, peak = run_measured(cmd)
            walls[name].append(wall)
            cpus[name].append(cpu)
            peaks[name].append(peak)
        print("run %d: %s; %s" % (i + 1, ", ".join(
            "%s %.2f s (cpu %.2f s) %d kB" % (n, walls[n][-1], cpus[n][-1], peaks[n][-1]) for n, _ in order),
            load_text()),
            flush=True)
    print(load_text() + " (after)")
    for name, _ in contestants:
        print("%-16s median wall %.3f s, median cpu %.3f s, median peak %d kB" % (
            name, statistics.median(walls[name]), statistics.median(cpus[name]), statistics.median(peaks[name])))
    ours, theirs = contestants[0][0], contestants[1][0]
    wall_ratio = statistics.median(walls[ours]) / statistics.median(walls[theirs])
    mem_ratio = statistics.median(peaks[ours]) / statistics.median(peaks[theirs])
    wall_target, mem_target = targets
    print("wall-time ratio (%s/%s): %.3f%s" % (ours, theirs, wall_ratio,
          "  (target <= %.2f)" % wall_target if wall_target else ""))
    print("peak-memory ratio (%s/%s): %.3f%s" % (ours, theirs, mem_ratio,
          "  (target <= %.2f)" % mem_target if mem_target else ""))
    print("cpu-time ratio (%s/%s): %.3f" % (
        ours, theirs, statistics.median(cpus[ours]) / statistics.median(cpus[theirs])))
    return wall_ratio, mem_ratio
