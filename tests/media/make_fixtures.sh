#!/usr/bin/env bash
# Generates the small media files the tests use, once per build tree, with the ffmpeg
# command-line program's synthetic sources. Usage: make_fixtures.sh <folder>
set -euo pipefail
out=$1
stamp="$out/.complete-v13"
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
# Garbage that no demuxer recognises, the same bytes in every build tree (bytes from
# /dev/urandom were now and then taken for some raw format, making tests flaky).
for seed in 20261212 1 2 3 4 5 6 7 8 9; do
  LC_ALL=C awk -v seed="$seed" 'BEGIN { srand(seed); for (i = 0; i < 65536; i++) printf "%c", int(rand() * 256) }' > random.bin
  ffprobe -v quiet random.bin || break
done

# A raw ID3 frame name as a container tag, a creation time and a language (probe report).
ff -f lavfi -i "$audio:duration=1" -c:a libmp3lame -b:a 64k -metadata TIT2="Quorvex tag" \
   -metadata creation_time=2020-07-01T12:30:45Z -metadata:s:a:0 language=eng tagged.mka
# A transport stream: a program, stream ids, and a stream whose only tag is its language.
ff -f lavfi -i "$audio:duration=1" -c:a mp2 -b:a 128k -metadata:s:a:0 language=eng lang.ts
# One picture; read with the image2 demuxer, the container knows no size.
ff -f lavfi -i "testsrc2=size=64x48" -frames:v 1 still.png

# Video whose pixel shape is unknown (no sample aspect ratio), 4:3 and 16:9 (engine inputs).
ff -f lavfi -i "testsrc2=size=640x480:rate=25:duration=1" -vf setsar=0 -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p nosar.mkv
ff -f lavfi -i "testsrc2=size=320x180:rate=25:duration=1" -vf setsar=0 -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p wide_nosar.mkv

# Transcoding loop inputs: a frame rate that changes from 10 to 50 pictures a second, a loud
# tone whose doubled samples clip, an AVI cut short, and one with garbage in the middle.
ff -f lavfi -i "testsrc2=size=160x120:rate=50:duration=2" -vf "select='lt(t\,1)*not(mod(n\,5))+gte(t\,1)'" \
   -fps_mode vfr -c:v libx264 -preset ultrafast -pix_fmt yuv420p vfr.mkv
ff -f lavfi -i "aevalsrc=0.9*sin(2*PI*440*t):s=44100:d=1" -c:a pcm_s16le loud.wav
head -c 60000 clip.avi > truncated.avi
cp clip.avi corrupt.avi
head -c 8000 /dev/urandom | dd of=corrupt.avi bs=1 seek=30000 conv=notrunc status=none
# Audio with a one-second hole in its timestamps (the video is whole).
ff -f lavfi -i "testsrc2=size=160x120:rate=25:duration=3" -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" \
   -af "asetpts='if(gte(T\,1)\,PTS+44100\,PTS)'" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a flac gap.mkv
# Two text subtitles beside the clip's pictures.
printf '1\n00:00:00,500 --> 00:00:01,500\nHello\n\n2\n00:00:02,000 --> 00:00:02,800\nWorld\n' > subtitles.srt
ff -i clip.mkv -i subtitles.srt -map 0 -map 1 -c copy -c:s srt subtitled.mkv
rm subtitles.srt
# A transport stream played twice in a row: its timestamps jump back in the middle.
ff -i clip.avi -c:v mpeg2video -q:v 5 -c:a mp2 once.ts
cat once.ts once.ts > twice.ts
rm once.ts
# Raw 24-bit BGR pictures of even size whose rows need no padding (the custom hook takes them as
# they are).
ff -f lavfi -i "testsrc2=size=160x120:rate=25:duration=1" -c:v rawvideo -pix_fmt bgr24 bgr24.avi
# Small one-second inputs for converting to every output type of the catalogue.
ff -f lavfi -i "testsrc2=size=176x144:rate=25:duration=1" -f lavfi -i "$audio:duration=1" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -shortest short.mp4
ff -f lavfi -i "$audio:duration=1" -c:a pcm_s16le short_tone.wav
# Runs long enough to be watched, paused and stopped (the main window's tests), and a raw
# stream whose duration no container states.
ff -f lavfi -i "$video:duration=20" -f lavfi -i "$audio:duration=20" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -shortest long.mp4
ff -f lavfi -i "$video:duration=20" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -f h264 unknown.h264

# Sound with cover art (an attached PNG picture) in MP3 and M4A.
ff -f lavfi -i "testsrc2=size=64x48" -frames:v 1 cover.png
ff -f lavfi -i "$audio:duration=2" -i cover.png -map 0 -map 1 -c:a libmp3lame -b:a 64k -c:v copy \
   -disposition:v attached_pic cover.mp3
ff -f lavfi -i "$audio:duration=2" -i cover.png -map 0 -map 1 -c:a aac -b:a 64k -c:v copy \
   -disposition:v attached_pic cover.m4a
rm cover.png
# A transport stream with two programs: 1 holds a 160x120 picture and a 440 Hz tone at 44.1 kHz,
# 2 a 96x64 picture and a 48 kHz tone.
ff -f lavfi -i "testsrc2=size=160x120:rate=25:duration=1" -f lavfi -i "$audio:duration=1" \
   -f lavfi -i "testsrc2=size=96x64:rate=25:duration=1" -f lavfi -i "sine=frequency=880:sample_rate=48000:duration=1" \
   -map 0 -map 1 -map 2 -map 3 -c:v mpeg2video -q:v 5 -c:a mp2 \
   -program program_num=1:st=0:st=1 -program program_num=2:st=2:st=3 programs.ts
# A PAL-sized picture whose width is no multiple of 16.
ff -f lavfi -i "testsrc2=size=360x288:rate=25:duration=1" -f lavfi -i "$audio:duration=1" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest pal360.mp4
# Audio beside a video stream that no decoder of the library reads (the player plays the sound).
ff -f lavfi -i "testsrc2=size=320x200:rate=25:duration=2" -f lavfi -i "$audio:duration=2" \
   -c:v a64multi -c:a mp2 -shortest novideodecoder.nut 2>/dev/null
# Exactly one minute of pictures, a key picture every second (the preview's seek bar).
ff -f lavfi -i "testsrc2=size=160x120:rate=5:duration=60" -c:v libx264 -preset ultrafast -crf 35 -g 5 \
   -pix_fmt yuv420p minute.mp4

touch "$stamp"
