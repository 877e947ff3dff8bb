// The streams an output is created with open as they are: their encoders open, the muxer
// writes a header, and ffprobe reads back what was asked for (from the containers that
// describe their streams before any packet).
#include <mutex>

#include "EngineFixture.h"
#include "TestSupport.h"
#include "runtime/CodecLock.h"
#include "runtime/LibraryIO.h"
#include "runtime/StringFormat.h"

namespace qv::test {
namespace {

// Opens every encoder of the job's first output and writes the file's header and trailer.
void OpenAndMux(const TCustomFFmpeg& job) {
  for (const auto& s : job.OutputStreams()) {
    ASSERT_NE(s->Codec, nullptr);
    AVDictionary* options = nullptr;
    lib::av_dict_copy(&options, s->EncoderOptions.get(), 0);
    int r;
    {
      std::lock_guard lock(CodecLock());
      r = lib::avcodec_open2(s->Encoder.get(), s->Codec, &options);
    }
    EXPECT_EQ(TOptionHolders::ReportRefused(options, s->Codec->name), 0);
    lib::av_dict_free(&options);
    ASSERT_GE(r, 0) << s->Codec->name;
    ASSERT_GE(lib::avcodec_parameters_from_context(s->Stream->codecpar, s->Encoder.get()), 0);
    s->Stream->time_base = s->Encoder->time_base;
  }
  // The job owns the context; the test only writes through it.
  auto* oc = const_cast<AVFormatContext*>(job.OutputFile(0));
  // A run would open the file now.
  if (oc->pb == nullptr && (oc->oformat->flags & AVFMT_NOFILE) == 0) {
    ASSERT_GE(LibraryOpenIO(&oc->pb, oc->url, AVIO_FLAG_WRITE, nullptr, nullptr), 0);
  }
  ASSERT_GE(lib::avformat_write_header(oc, nullptr), 0);
  ASSERT_GE(lib::av_write_trailer(oc), 0);
}

struct TMuxCase {
  const char* File;
  std::vector<std::pair<const char*, const char*>> Options;
  const char* Video;  // ffprobe's codec and size of the first stream, "" when none
  const char* Size;
  const char* Audio;  // codec, sample rate and channels of the audio stream
  bool Probe;         // mp4 drops tracks without samples; matroska needs a cluster
};

// The same description from the streams' parameters.
std::string Described(const AVStream* st) {
  const AVCodecParameters* par = st->codecpar;
  if (par->codec_type == AVMEDIA_TYPE_VIDEO)
    return Format("%s %dx%d", lib::avcodec_get_name(par->codec_id), par->width, par->height);
  return Format("%s %d %d", lib::avcodec_get_name(par->codec_id), par->sample_rate,
                par->ch_layout.nb_channels);
}

TEST_F(EngineTest, CreatedStreamsOpenAndMux) {
  const TMuxCase cases[] = {
      {"out.avi", {}, "mpeg4", "320x240", "mp3 44100 1", true},
      {"out.mp4", {{"s", "160x120"}, {"ac", "2"}}, "h264", "160x120", "aac 44100 2", false},
      {"dvd.mpg", {{"target", "ntsc-dvd"}}, "mpeg2video", "720x480", "ac3 48000 2", false},
      // The legacy "flags=+scan_offset" reaches the MPEG-2 encoder as its private switch.
      {"svcd.mpg", {{"target", "pal-svcd"}}, "mpeg2video", "480x576", "mp2 44100 2", false},
      {"vcd.mpg", {{"target", "ntsc-vcd"}}, "mpeg1video", "352x240", "mp2 44100 2", false},
      {"tone.wav", {{"vn", "1"}, {"ar", "22050"}}, "", "", "pcm_s16le 22050 1", true},
  };
  for (const TMuxCase& c : cases) {
    job->ResetOptions();
    ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi"))) << job->LastError();
    for (const auto& [n, v] : c.Options) job->ParseOption(n, v);
    const std::string out = ScratchDir() + "/" + c.File;
    ASSERT_EQ(job->OpenOutputFile(out, false), 1) << job->LastError();
    OpenAndMux(*job);
    const AVFormatContext* oc = job->OutputFile(0);
    const std::string audio = Described(oc->streams[oc->nb_streams - 1]);
    EXPECT_EQ(audio, std::string(c.Audio)) << c.File;
    if (*c.Video != '\0') {
      EXPECT_EQ(Described(oc->streams[0]), std::string(c.Video) + " " + c.Size) << c.File;
    }
    if (c.Video == std::string("h264")) {
      EXPECT_GT(oc->streams[0]->codecpar->extradata_size, 0);  // the global header
    }
    job->ReleaseJob();
    if (!c.Probe) continue;
    if (*c.Video != '\0') {
      EXPECT_EQ(ProbeEntry(out, "stream=codec_name", "v:0"), c.Video) << c.File;
      EXPECT_EQ(
          ProbeEntry(out, "stream=width", "v:0") + "x" + ProbeEntry(out, "stream=height", "v:0"),
          c.Size)
          << c.File;
    }
    const std::string probed = ProbeEntry(out, "stream=codec_name", "a:0") + " " +
                               ProbeEntry(out, "stream=sample_rate", "a:0") + " " +
                               ProbeEntry(out, "stream=channels", "a:0");
    EXPECT_EQ(probed, c.Audio) << c.File;
  }
}

}  // namespace
}  // namespace qv::test
