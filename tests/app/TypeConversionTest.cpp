// Every output type of the catalogue, with its default entries, converts a generated clip
// through the encoder component into a file ffprobe reads with the container and codecs the
// type implies; a type the installed libraries cannot write is said to be unavailable before
// any run and leaves no file behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/model/OutputCatalogue.h"
#include "app/model/TaskRecords.h"
#include "app/model/TypeAvailability.h"
#include "component/Encorix.h"
#include "engine/run/AmrNbEncoder.h"
#include "runtime/LibraryEntries.h"

namespace qv::app {
namespace {

using qv::test::ProbeEntry;

// ffprobe's container name of each output extension.
const std::map<std::string, std::string> kContainers = {
    {".asf", "asf"},
    {".wmv", "asf"},
    {".wma", "asf"},
    {".mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
    {".mov", "mov,mp4,m4a,3gp,3g2,mj2"},
    {".m4a", "mov,mp4,m4a,3gp,3g2,mj2"},
    {".mpg", "mpeg"},
    {".avi", "avi"},
    {".mkv", "matroska,webm"},
    {".swf", "swf"},
    {".flv", "flv"},
    {".mp3", "mp3"},
    {".mp2", "mp3"},
    {".wav", "wav"},
    {".ac3", "ac3"},
    {".ogg", "ogg"},
    {".flac", "flac"},
    {".rm", "rm"},
    {".amr", "amr"},
};

// The codec an encoder name writes.
const std::map<std::string, std::string> kCodecs = {
    {"msmpeg4", "msmpeg4v3"},
    {"libx264", "h264"},
    {"libxvid", "mpeg4"},
    {"libfaac", "aac"},
    {"libmp3lame", "mp3"},
    {"libvorbis", "vorbis"},
    {"libopencore_amrnb", "amr_nb"},
};

// The codecs a container writes when the records name none.
const std::map<std::string, std::pair<std::string, std::string>> kDefaultCodecs = {
    {".swf", {"flv1", "mp3"}},       {".flv", {"flv1", "mp3"}},   {".mov", {"h264", "aac"}},
    {".mpg", {"mpeg1video", "mp2"}}, {".wav", {"", "pcm_s16le"}}, {".mp2", {"", "mp2"}},
    {".rm", {"rv10", "ac3"}},
};

// Disc targets: encoders and PAL picture sizes.
struct TargetExpectation {
  const char* Video;
  const char* Audio;
  const char* Width;
  const char* Height;
};
const TargetExpectation kTargets[] = {{"mpeg1video", "mp2", "352", "288"},
                                      {"mpeg2video", "mp2", "480", "576"},
                                      {"mpeg2video", "ac3", "720", "576"}};

std::string CodecOf(const std::string& encoder) {
  const auto it = kCodecs.find(encoder);
  return it == kCodecs.end() ? encoder : it->second;
}

struct Expected {
  std::string Container, Video, Audio, Width, Height;
};

Expected ExpectedOf(const OutputType& type, const TOutputOptions& o) {
  const std::string ext = ExtractFileExt(o.FileName);
  Expected e;
  e.Container = kContainers.at(ext);
  const auto defaults = kDefaultCodecs.find(ext);
  if (defaults != kDefaultCodecs.end()) std::tie(e.Video, e.Audio) = defaults->second;
  if (o.Target >= 1 && o.Target <= 3) {
    const TargetExpectation& t = kTargets[o.Target - 1];
    e.Video = t.Video;
    e.Audio = t.Audio;
    e.Width = t.Width;
    e.Height = t.Height;
  }
  if (!o.VideoCodec.empty()) e.Video = CodecOf(o.VideoCodec);
  if (!o.AudioCodec.empty()) e.Audio = CodecOf(o.AudioCodec);
  if (type.Special == OutputSpecial::AudioOnly) e.Video.clear();
  // "480*272  (PSP 3.03或更高固件版本适用)": the size is the text before the remark.
  const std::size_t star = o.FrameSize.find('*');
  if (star != std::string::npos) {
    e.Width = std::to_string(std::atoi(o.FrameSize.c_str()));
    e.Height = std::to_string(std::atoi(o.FrameSize.c_str() + star + 1));
  }
  return e;
}

// The types of one test case: ctest runs the groups in parallel, each in its own process.
constexpr int kGroupSize = 6;

class TypeConversion : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    qv::test::LoadEncoderLibraries();
    scratch = qv::test::ScratchDir();
  }

  // Converts with the type's default records; the component's error text, empty on success.
  std::string Convert(const OutputType& type, TOutputOptions& output) {
    const bool audio = type.Special == OutputSpecial::AudioOnly;
    const ConversionSettings settings = DefaultSettingsOf(
        type, qv::test::MediaPath(audio ? "short_tone.wav" : "short.mp4"), scratch);
    TInputOptions input = MakeInputOptions(settings, AddKind::SingleFile);
    output = MakeOutputOptions(settings, settings.OutputFile, AddKind::SingleFile);
    TEncorix encorix;
    std::string error;
    encorix.OnTerminate = [&](TCustomEncorix*, const TTerminateInfo& info) {
      if (info.TaskIndex >= 0 && info.ErrorOccurred) error = info.ErrorMessage;
    };
    const int task = encorix.AddTask(input.FileName, &input);
    if (task < 0) return encorix.LastError();
    TOutputOptions records = output;
    if (!encorix.SetOutputFile(task, records.FileName, &records)) return encorix.LastError();
    encorix.StartTask(0);
    return error;
  }

  std::string scratch;
};

TEST_P(TypeConversion, DefaultEntriesConvertAsTheTypeImplies) {
  const auto types = OutputTypes();
  for (std::size_t i = static_cast<std::size_t>(GetParam()) * kGroupSize;
       i < types.size() && i < static_cast<std::size_t>(GetParam() + 1) * kGroupSize; ++i) {
    const OutputType& type = types[i];
    SCOPED_TRACE(testing::Message() << "type " << type.Index << " " << type.Caption);
    const TypeAvailability availability = CheckOutputType(type);
    TOutputOptions output;
    const std::string error = Convert(type, output);
    if (!availability.Available) {
      // Known before the run, refused with a text, and no file left behind.
      EXPECT_FALSE(availability.Reason.empty());
      EXPECT_FALSE(error.empty());
      EXPECT_FALSE(std::filesystem::exists(output.FileName));
      continue;
    }
    ASSERT_EQ(error, "");
    const Expected e = ExpectedOf(type, output);
    const std::string& file = output.FileName;
    EXPECT_EQ(ProbeEntry(file, "format=format_name"), e.Container);
    EXPECT_EQ(ProbeEntry(file, "stream=codec_name", "v:0"), e.Video);
    EXPECT_EQ(ProbeEntry(file, "stream=codec_name", "a:0"), e.Audio);
    if (!e.Width.empty()) {
      EXPECT_EQ(ProbeEntry(file, "stream=width", "v:0"), e.Width);
      EXPECT_EQ(ProbeEntry(file, "stream=height", "v:0"), e.Height);
    }
    const std::string duration = ProbeEntry(file, "format=duration");
    if (duration == "N/A") {
      // SWF records no duration: its pictures are counted instead (one second of them).
      const std::string frames = qv::test::RunCommand(
          "ffprobe -v error -count_frames -select_streams v:0 "
          "-show_entries stream=nb_read_frames -of csv=p=0 '" +
          file + "'");
      EXPECT_NEAR(std::atoi(frames.c_str()), 25, 2);
    } else {
      EXPECT_GT(std::atof(duration.c_str()), 0.5);
      EXPECT_LT(std::atof(duration.c_str()), 1.6);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, TypeConversion,
    ::testing::Range(0, (static_cast<int>(OutputTypes().size()) + kGroupSize - 1) / kGroupSize));

TEST(TypeAvailability, AmrIsWrittenThroughLibopencoreAmrnb) {
  qv::test::LoadEncoderLibraries();
  // Debian's FFmpeg 5.1 has no AMR-NB encoder: the engine's adapter over libopencore-amrnb
  // writes type 209 when that library loads; every other type is written by FFmpeg.
  const bool ownEncoder = lib::avcodec_find_encoder_by_name("libopencore_amrnb") != nullptr;
  std::string why;
  const bool amrEncoder = ownEncoder || LoadAmrNbLibrary(&why);
  const TypeAvailability amr = CheckOutputType(*FindOutputType(209));
  EXPECT_EQ(amr.Available, amrEncoder);
  if (!amrEncoder) {
    EXPECT_EQ(
        amr.Reason,
        "the audio encoder 'libopencore_amrnb' needs libopencore-amrnb, which cannot be loaded: " +
            why);
  }
  std::size_t available = 0;
  for (const TypeAvailability& a : OutputTypeAvailability()) available += a.Available ? 1 : 0;
  EXPECT_EQ(available, OutputTypes().size() - (amrEncoder ? 0 : 1));
}

TEST(TypeAvailability, RecordsNamingWhatIsMissing) {
  qv::test::LoadEncoderLibraries();
  struct Case {
    std::string FileName, Format, Video, Audio, Reason;
    int Target = 0;
  };
  const Case cases[] = {
      {"/o/a.avi", "", "mpeg4", "mp2", ""},
      {"/o/a.avi", "nosuchformat", "", "",
       "the container 'nosuchformat' is not in the installed media libraries"},
      {"/o/a.nosuchext", "", "", "", "no container is known for the file name '/o/a.nosuchext'"},
      {"/o/a.avi", "", "nosuchcodec", "",
       "the video encoder 'nosuchcodec' is not in the installed media libraries"},
      {"/o/a.avi", "", "mp2", "", "'mp2' is not a video encoder"},
      // The 3gp muxer's default audio codec is AMR-NB, which no installed encoder writes.
      {"/o/a.3gp", "", "mpeg4", "",
       "the installed media libraries have no encoder for the audio codec of '3gp'"},
      {"/o/a.mpg", "", "", "", "", 3},
  };
  for (const Case& c : cases) {
    TOutputOptions o;
    o.FileName = c.FileName;
    o.FileFormat = c.Format;
    o.VideoCodec = c.Video;
    o.AudioCodec = c.Audio;
    o.Target = c.Target;
    EXPECT_EQ(UnavailableReason(o), c.Reason) << c.FileName << " " << c.Format << " " << c.Video;
  }
  TOutputOptions audioOnly;
  audioOnly.FileName = "/o/a.wav";
  audioOnly.DisableVideo = true;
  EXPECT_EQ(UnavailableReason(audioOnly), "");
}

}  // namespace
}  // namespace qv::app
