// Creating outputs: the streams chosen, join mode, the file, and the failures.
#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "TestSupport.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Media type of an output stream, read from its codec parameters.
AVMediaType TypeOf(const TOutputStream& s) { return s.Stream->codecpar->codec_type; }

TEST_F(EngineTest, OutputOfAnAudioOnlyInputHasNoVideo) {
  ASSERT_TRUE(job->OpenInputFile(MediaPath("tone.mp3"))) << job->LastError();
  const std::string out = ScratchDir() + "/tone.mp4";  // mp4 defaults to h264 + aac
  // Only one stream is made: with no video in the input, the format's default video encoder is not
  // used.
  ASSERT_EQ(job->OpenOutputFile(out, false), 1) << job->LastError();
  ASSERT_EQ(job->OutputStreams().size(), 1u);
  EXPECT_EQ(TypeOf(*job->OutputStreams()[0]), AVMEDIA_TYPE_AUDIO);
  EXPECT_EQ(job->OutputFile(0)->nb_streams, 1u);
  EXPECT_STREQ(job->OutputStreams()[0]->Codec->name, "aac");
}

TEST_F(EngineTest, OutputStreamsFollowThePendingState) {
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi"))) << job->LastError();
  const std::string dir = ScratchDir();
  ASSERT_EQ(job->OpenOutputFile(dir + "/out.avi", false), 1) << job->LastError();
  ASSERT_EQ(job->OutputStreams().size(), 2u);
  const TOutputStream& v = *job->OutputStreams()[0];
  const TOutputStream& a = *job->OutputStreams()[1];
  EXPECT_EQ(TypeOf(v), AVMEDIA_TYPE_VIDEO);
  EXPECT_STREQ(v.Codec->name, "mpeg4");  // the format's own choice
  EXPECT_FALSE(v.ForcedCodec);
  EXPECT_EQ(v.Encoder->width, 320);
  EXPECT_EQ(v.Encoder->height, 240);
  EXPECT_EQ(v.Encoder->time_base.num, 1);
  EXPECT_EQ(v.Encoder->time_base.den, 25);
  EXPECT_EQ(v.Encoder->pix_fmt, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(v.Encoder->thread_count, 0);
  EXPECT_EQ(v.Encoder->flags & AV_CODEC_FLAG_GLOBAL_HEADER, 0);  // avi keeps headers in band
  // The avi audio default is libmp3lame; its rate and channel count come from the input, 44100 Hz
  // mono.
  EXPECT_STREQ(a.Codec->name, "libmp3lame");
  EXPECT_EQ(a.Encoder->sample_rate, 44100);
  EXPECT_EQ(a.Encoder->ch_layout.nb_channels, 1);
  EXPECT_EQ(a.Encoder->time_base.den, 44100);
  // The file is made when the run starts: a task that never runs leaves nothing.
  EXPECT_FALSE(fs::exists(dir + "/out.avi"));
  // The pending pixel format goes back to -1 once the output has used it.
  EXPECT_EQ(job->Pending().FramePixFmt, -1);
  // Releasing the job drops the outputs without writing anything, and the stream list is emptied.
  job->ReleaseJob();
  EXPECT_FALSE(fs::exists(dir + "/out.avi"));
  EXPECT_TRUE(job->OutputStreams().empty());
}

TEST_F(EngineTest, JoinOfThreeInputsSharesOneFile) {
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi"))) << job->LastError();
  const std::int64_t one = job->InputFile(0)->duration;
  const std::string out = ScratchDir() + "/joined.mkv";
  // Join mode gives one output per input, 3 here, all sharing one format context.
  ASSERT_EQ(job->OpenOutputFile(out, true), 3) << job->LastError();
  EXPECT_TRUE(job->JoinMode());
  EXPECT_EQ(job->OutputFile(1), job->OutputFile(0));
  EXPECT_EQ(job->OutputFile(2), job->OutputFile(0));
  // Joined inputs are played one after another, so the total is the sum, 3 * one, not the longest.
  EXPECT_EQ(job->TotalDuration(), 3 * one);
  // Two streams rather than six, because all three outputs are the same file.
  EXPECT_EQ(job->OutputStreams().size(), 2u);  // the streams of the one file
  // Unlike the avi case, mkv gets global headers.
  EXPECT_NE(job->OutputStreams()[0]->Encoder->flags & AV_CODEC_FLAG_GLOBAL_HEADER, 0);

  // Once joining, any further output is refused with -1.
  EXPECT_EQ(job->OpenOutputFile(ScratchDir() + "/second.mkv", false), -1);
  EXPECT_EQ(job->LastError(), "Cannot join more than one output file.");
  job->ReleaseJob();  // frees the shared context once
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(EngineTest, UnicodeOutputName) {
  ASSERT_TRUE(job->OpenInputFile(MediaPath("tone.wav"))) << job->LastError();
  const std::string out = ScratchDir() + "/输出 音频.mp3";
  ASSERT_EQ(job->OpenOutputFile(out, false), 1) << job->LastError();
  job->Start(false);
  // Finished is checked as soon as Start returns, with ErrorMessage shown if it did not finish.
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  // The written file is probed, and its first audio stream must be mp3.
  EXPECT_EQ(ProbeEntry(out, "stream=codec_name", "a:0"), "mp3");
}

TEST_F(EngineTest, ExistingOutputIsOverwritten) {
  const std::string out = ScratchDir() + "/old.mp3";
  std::ofstream(out, std::ios::binary) << "old contents";
  ASSERT_TRUE(job->OpenInputFile(MediaPath("tone.wav"))) << job->LastError();
  ASSERT_EQ(job->OpenOutputFile(out, false), 1) << job->LastError();
  // 12 is the length of "old contents", so opening the output did not truncate the file.
  EXPECT_EQ(fs::file_size(out), 12u) << "untouched until the run starts";
  job->Start(false);
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_EQ(ProbeEntry(out, "stream=codec_name", "a:0"), "mp3");
}

// The last guard: a job never writes over a file it reads, whatever the name.
TEST_F(EngineTest, AnOutputThatIsAnInputIsRefused) {
  const std::string dir = ScratchDir();
  fs::copy_file(MediaPath("tone.wav"), dir + "/tone.wav");
  fs::create_symlink(dir + "/tone.wav", dir + "/link.wav");
  ASSERT_TRUE(job->OpenInputFile(dir + "/tone.wav")) << job->LastError();
  // The plain path, a symlink and a path through ".." name the same file with different strings;
  // each is refused, and the message names the input path as it was opened.
  for (const std::string& name : {dir + "/tone.wav", dir + "/link.wav",
                                  dir + "/../" + fs::path(dir).filename().string() + "/tone.wav"}) {
    EXPECT_EQ(job->OpenOutputFile(name, false), -1) << name;
    EXPECT_EQ(job->LastError(),
              name + ": the output would be written over the input " + dir + "/tone.wav");
  }
  // The input keeps its size, so nothing was written to it.
  EXPECT_EQ(fs::file_size(dir + "/tone.wav"), fs::file_size(MediaPath("tone.wav")));
}

struct TOutputFailure {
  const char* Name;
  std::vector<std::pair<const char*, const char*>> Options;
  std::string File;
  std::string Text;  // the file name precedes it when it starts with ": "
};

TEST_F(EngineTest, OutputFailuresLeaveNothingOpen) {
  const std::string dir = ScratchDir();
  const TOutputFailure cases[] = {
      {"no format for the name",
       {},
       dir + "/out.qvx",
       "Unable to find a suitable output format for '" + dir + "/out.qvx'"},
      {"unknown forced format",
       {{"f", "nosuch"}},
       dir + "/a.avi",
       "Requested output format 'nosuch' is not a suitable output format"},
      // sysfs refuses new files to everyone, root included.
      {"folder not writable", {}, "/sys/quorvex-out.avi", ": Permission denied"},
      {"folder missing", {}, dir + "/none/out.avi", ": No such file or directory"},
      {"unknown encoder",
       {{"vcodec", "nosuch"}},
       dir + "/b.avi",
       "new_video_stream fail: Unknown encoder 'nosuch'"},
      {"encoder of another type",
       {{"acodec", "mpeg4"}},
       dir + "/c.avi",
       "new_audio_stream fail: Invalid encoder type 'mpeg4'"},
      {"experimental encoder",
       {{"acodec", "vorbis"}},
       dir + "/d.mkv",
       "new_audio_stream fail: encoder 'vorbis' is experimental and might produce bad results.\r\n"
       "Add '-strict experimental' if you want to use it.\r\nOr use the non experimental encoder "
       "'libvorbis'."},
      {"bad rc_override",
       {{"rc_override", "1,2"}},
       dir + "/e.avi",
       "new_video_stream fail: error parsing rc_override"},
  };
  // Each case starts from reset options and a freshly opened input, so each failure comes from
  // that case's options alone.
  for (const TOutputFailure& c : cases) {
    job->ResetOptions();
    ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi"))) << job->LastError();
    for (const auto& [n, v] : c.Options) job->ParseOption(n, v);
    EXPECT_EQ(job->OpenOutputFile(c.File, false), -1) << c.Name;
    // Same prefix rule: for "folder missing" the expected text is dir + "/none/out.avi: No such
    // file or directory".
    const std::string expected = c.Text.rfind(": ", 0) == 0 ? c.File + c.Text : c.Text;
    EXPECT_EQ(job->LastError(), expected) << c.Name;
    EXPECT_EQ(job->OutputCount(), 0) << c.Name;
    EXPECT_TRUE(job->OutputStreams().empty()) << c.Name;
    // No failure may leave the output file behind.
    EXPECT_FALSE(fs::exists(c.File)) << c.Name;
  }
  // An experimental encoder is fine when asked for strictly enough.
  job->ResetOptions();
  ASSERT_TRUE(job->OpenInputFile(MediaPath("tone.wav"))) << job->LastError();
  job->ParseOption("acodec", "vorbis");
  // strict experimental lets vorbis through where the "experimental encoder" case refused it.
  job->ParseOption("strict", "experimental");
  ASSERT_EQ(job->OpenOutputFile(dir + "/f.mka", false), 1) << job->LastError();
  EXPECT_STREQ(job->OutputStreams()[0]->Codec->name, "vorbis");
}

TEST_F(EngineTest, MetadataLanguagesAndStreamIds) {
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.mp4"))) << job->LastError();
  job->AddMetadata("title", "first");
  // The first title is kept; a second AddMetadata with the same key does not replace it.
  job->AddMetadata("title", "second");
  job->AddMetadata("artist", "Quorvex");
  job->SetRecordTimestamp(1593606645);  // 2020-07-01 12:30:45 UTC
  job->ParseOption("vlang", "chi");
  job->ParseOption("alang", "eng");
  // streamid 1:0x1c0 sets the id of output stream 1, and stream 0 keeps id 0.
  job->ParseOption("streamid", "1:0x1c0");
  ASSERT_EQ(job->OpenOutputFile(ScratchDir() + "/tagged.ts", false), 1) << job->LastError();
  const AVFormatContext* oc = job->OutputFile(0);
  auto value = [](const AVDictionary* m, const char* key) {
    const AVDictionaryEntry* e = lib::av_dict_get(m, key, nullptr, 0);
    return e == nullptr ? std::string("(none)") : std::string(e->value);
  };
  EXPECT_EQ(value(oc->metadata, "title"), "first");
  EXPECT_EQ(value(oc->metadata, "artist"), "Quorvex");
  // The record timestamp is written as an ISO 8601 UTC time with microseconds.
  EXPECT_EQ(value(oc->metadata, "creation_time"), "2020-07-01T12:30:45.000000Z");
  EXPECT_EQ(value(oc->streams[0]->metadata, "language"), "chi");
  EXPECT_EQ(value(oc->streams[1]->metadata, "language"), "eng");
  EXPECT_EQ(oc->streams[0]->id, 0);
  EXPECT_EQ(oc->streams[1]->id, 0x1c0);
  // Metadata and languages are cleared once the output has used them.
  EXPECT_TRUE(job->Pending().Metadata.empty());
  EXPECT_TRUE(job->Pending().VideoLanguage.empty());
  // The stream id entry is reset to 0, so the next output does not inherit it.
  EXPECT_EQ(job->StreamIdMap()[1], 0);
  EXPECT_EQ(oc->max_delay, 700000);
}

}  // namespace
}  // namespace qv::test
