#!/usr/bin/env bash
# Generates the small media files the tests use, once per build tree, with the ffmpeg
# command-line program's synthetic sources. Usage: make_fixtures.sh <folder>
set -euo pipefail
out=$1
stamp="$out/.complete-v1"
[ -f "$stamp" ] && exit 0
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
video="testsrc2=size=320x240:rate=25"
audio="sine=frequency=440:sample_rate=44100"

ff -f lavfi -i "$video:duration=3" -f lavfi -i "$audio:duration=3" \
   -c:v mpeg4 -q:v 5 -c:a libmp3lame -b:a 128k -shortest clip.avi
ff -f lavfi -i "$video:duration=3" -f lavfi -i "$audio:duration=3" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 96k -shortest clip.mp4
ff -f lavfi -i "$video:duration=3" -f lavfi -i "$audio:duration=3" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a libvorbis -shortest \
   -metadata title="Quorvex clip" -metadata:s:a:0 language=chi clip.mkv
ff -f lavfi -i "$video:duration=3" -f lavfi -i "$audio:duration=3" \
   -c:v mpeg2video -q:v 5 -c:a mp2 -b:a 128k -shortest -f vob clip.mpg
cp clip.mpg clip.dat
ff -f lavfi -i "$video:duration=3" -f lavfi -i "$audio:duration=3" \
   -c:v flv1 -q:v 5 -c:a libmp3lame -ar 44100 -shortest clip.flv
ff -f lavfi -i "$video:duration=3" -f lavfi -i "$audio:duration=3" \
   -c:v wmv2 -q:v 5 -c:a wmav2 -b:a 128k -shortest clip.wmv
ff -f lavfi -i "$video:duration=3" -f lavfi -i "$audio:duration=3" \
   -c:v mpeg4 -q:v 5 -c:a aac -shortest clip.mov
ff -f lavfi -i "$audio:duration=3" -c:a libmp3lame -b:a 128k -metadata title="Quorvex tone" tone.mp3
ff -f lavfi -i "$audio:duration=3" -c:a pcm_s16le tone.wav
ff -f lavfi -i "$video:duration=2" -c:v libx264 -preset ultrafast -pix_fmt yuv420p video_only.mp4
cp clip.mp4 "视频剪辑.mp4"
head -c 20000 clip.mp4 > truncated.mp4
head -c 65536 /dev/urandom > random.bin

touch "$stamp"
