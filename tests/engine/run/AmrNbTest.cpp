// AMR-NB through the engine's adapter over libopencore-amrnb: the files ffprobe reads as
// amr_nb, decoding back to the tone, and the limits the muxers do not check.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "TestSupport.h"
#include "engine/run/AmrNbEncoder.h"
#include "runtime/FFmpegLoader.h"
#include "runtime/LibraryEntries.h"

namespace qv::test {
namespace {

using TOptions = std::vector<std::pair<const char*, const char*>>;

class AmrNbTest : public EngineTest {
 protected:
  // Sets the adapter's encoder before the caller's options, then runs the job. The path is
  // returned even when opening failed, so callers check the job's state.
  std::string Convert(const std::string& input, const std::string& output,
                      const TOptions& options) {
    EXPECT_TRUE(job->OpenInputFile(MediaPath(input))) << job->LastError();
    const std::string path = ScratchDir() + "/" + output;
    job->ParseOption("acodec", kAmrNbEncoderName);
    for (const auto& [name, value] : options) job->ParseOption(name, value);
    EXPECT_GT(job->OpenOutputFile(path, false), 0) << job->LastError();
    job->Start(false);
    return path;
  }
};

// The file decoded by ffmpeg as 8 kHz mono 16-bit samples.
std::vector<std::int16_t> Decoded(const std::string& file) {
  const std::string raw = file + ".s16";
  int exitCode = -1;
  // Converts to raw s16le at 8 kHz mono. A failed ffmpeg leaves the exit code nonzero, and the
  // samples come back empty.
  RunCommand(
      "ffmpeg -nostdin -v error -y -i '" + file + "' -f s16le -ac 1 -ar 8000 '" + raw + "' 2>&1",
      &exitCode);
  EXPECT_EQ(exitCode, 0);
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  // An odd trailing byte is dropped. Each sample is built low byte first, so the bytes 0x34 0x12
  // give 0x1234.
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
  return samples;
}

int PacketCount(const std::string& file) {
  // atoi gives 0 when ffprobe prints nothing, which fails any positive count.
  return std::atoi(RunCommand("ffprobe -v error -count_packets -select_streams a:0 -show_entries "
                              "stream=nb_read_packets -of csv=p=0 '" +
                              file + "'")
                       .c_str());
}

// Share of the signal's energy at Frequency (Goertzel over the middle of the signal, away
// from the codec's start-up).
double ToneShare(const std::vector<std::int16_t>& samples, double frequency) {
  // Keeps the middle half: for 24000 samples, the indices 6000 to 17999.
  const std::size_t begin = samples.size() / 4, end = samples.size() * 3 / 4;
  // Radians per sample. For 440 Hz at 8 kHz, w = 2π·440/8000 ≈ 0.346.
  const double w = 2.0 * std::numbers::pi * frequency / kAmrNbSampleRate;
  double s1 = 0, s2 = 0, total = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const double x = samples[i];
    const double s0 = x + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s0;
    total += x * x;
  }
  const double n = static_cast<double>(end - begin);
  const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;  // |X(f)|^2
  // For a pure sine of amplitude A over n samples, power ≈ (A·n/2)² and total ≈ A²·n/2, so the
  // ratio is about 1. A silent or empty middle gives 0 instead of dividing by zero.
  return total > 0 ? 2.0 * power / n / total : 0.0;
}

TEST_F(AmrNbTest, ToneComesBackFromAmrAnd3gp) {
  struct Case {
    const char* Output;
    const char* BitRate;
    const char* Format;
    std::uintmax_t FrameBytes;  // storage-format frame of the mode, 0 unchecked
  };
  // 12200, 4750 and 7400 bit/s give frames of 32, 13 and 20 bytes. The 3gp case stores its frames
  // in its own container and leaves the size unchecked.
  const Case cases[] = {
      {"tone.amr", "12200", "amr", 32},
      {"tone475.amr", "4750", "amr", 13},
      {"tone74.amr", "7400", "amr", 20},
      {"tone.3gp", "12200", "mov,mp4,m4a,3gp,3g2,mj2", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Output);
    // Each case gets a new job, so the options and error state of the previous case do not carry
    // over.
    job = std::make_unique<TCustomFFmpeg>(20);
    job->ResetOptions();
    // 44.1 kHz stereo in: the audio path resamples to what the adapter takes.
    const std::string out =
        Convert("tone.wav", c.Output, {{"ar", "8000"}, {"ac", "1"}, {"ab", c.BitRate}});
    ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
    EXPECT_FALSE(job->ErrorOccurred()) << job->ErrorMessage();
    EXPECT_EQ(ProbeEntry(out, "format=format_name"), c.Format);
    EXPECT_EQ(ProbeEntry(out, "stream=codec_name", "a:0"), "amr_nb");
    EXPECT_EQ(ProbeEntry(out, "stream=sample_rate", "a:0"), "8000");
    EXPECT_EQ(ProbeEntry(out, "stream=channels", "a:0"), "1");
    // ffprobe estimates a raw .amr file's duration from its bit rate: the packets tell it.
    EXPECT_EQ(PacketCount(out), 150);
    // The duration is checked only where the container records it, not for raw .amr.
    if (std::string(c.Format) != "amr") {
      EXPECT_NEAR(std::atof(ProbeEntry(out, "format=duration").c_str()), 3.0, 0.02);
    }
    // "#!AMR\n" and one frame of the mode per 20 ms.
    if (c.FrameBytes != 0) {
      // At 12200 bit/s, 6 + 150 × 32 = 4806 bytes.
      EXPECT_EQ(std::filesystem::file_size(out), 6 + 150 * c.FrameBytes);
    }
    const std::vector<std::int16_t> samples = Decoded(out);
    // 3 s at 8 kHz is 24000 samples, with 160 samples (0.02 s) of tolerance.
    EXPECT_NEAR(static_cast<double>(samples.size()), 3.0 * kAmrNbSampleRate,
                0.02 * kAmrNbSampleRate);
    EXPECT_GT(ToneShare(samples, 440.0), 0.8);
  }
}

TEST_F(AmrNbTest, LastShortFrameIsPaddedAndOtherRatesAreResampled) {
  // 1.01 s at 44.1 kHz asked as 16 kHz: 8 kHz is used, 50.5 frames become 51.
  const std::string scratch = ScratchDir();
  RunCommand(
      "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1.01 "
      "-ac 1 '" +
      scratch + "/odd.wav'");
  EXPECT_TRUE(job->OpenInputFile(scratch + "/odd.wav")) << job->LastError();
  const std::string out = scratch + "/odd.amr";
  job->ParseOption("acodec", kAmrNbEncoderName);
  job->ParseOption("ar", "16000");
  job->ParseOption("ac", "1");
  EXPECT_GT(job->OpenOutputFile(out, false), 0) << job->LastError();
  job->Start(false);
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_TRUE(
      Logged(llWarning, "Requested sampling rate unsupported using closest supported (8000)"));
  // The warning alone is not enough: the file itself must hold 8 kHz.
  EXPECT_EQ(ProbeEntry(out, "stream=sample_rate", "a:0"), "8000");
  EXPECT_EQ(PacketCount(out), 51);
  const std::vector<std::int16_t> samples = Decoded(out);
  EXPECT_EQ(samples.size(), 51u * kAmrNbFrameSamples);
  // With no bit rate asked, the frames are 32 bytes as at 12200: 6 + 51 × 32 = 1638.
  EXPECT_EQ(std::filesystem::file_size(out), 6 + 51 * 32u);
}

TEST_F(AmrNbTest, RefusesWhatTheMuxersWouldTake) {
  struct Case {
    const char* Input;
    const char* Output;
    TOptions Options;
    const char* Error;
  };
  const Case cases[] = {
      {"tone.wav",
       "stereo.amr",
       {{"ar", "8000"}, {"ac", "2"}},
       "AMR-NB encodes mono only: output stream #0.0 has 2 channels"},
      {"clip.avi",
       "video.amr",
       {{"vcodec", "mpeg4"}, {"ar", "8000"}, {"ac", "1"}},
       "The amr container holds one audio stream: output file #0 has 2 streams"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Output);
    job = std::make_unique<TCustomFFmpeg>(20);
    job->ResetOptions();
    // Convert's own EXPECT on OpenOutputFile may fail here too; only the job's error state and
    // message are the point.
    Convert(c.Input, c.Output, c.Options);
    EXPECT_TRUE(job->ErrorOccurred());
    EXPECT_EQ(job->ErrorMessage(), c.Error);
  }
}

TEST_F(AmrNbTest, WithoutTheLibraryTheEncoderIsUnknown) {
  // A library of that name without the encoder's functions stands for a broken install.
  TFFmpegLoader& loader = LibraryLoader();
  // Precondition: the real library is not loaded, otherwise the path change below would have no
  // effect.
  ASSERT_FALSE(loader.KindLoaded(lkAmrNb));
  const std::string dir = ScratchDir();
  // A file with the AMR-NB library's name but libavutil's contents: it loads, yet lacks the
  // encoder functions.
  std::filesystem::create_symlink(loader.LoadedFrom(lkAVUtil),
                                  dir + "/" + TFFmpegLoader::LibraryFileName(lkAmrNb));
  const std::string saved = loader.LibraryPath();
  loader.SetLibraryPath(dir);
  EXPECT_TRUE(job->OpenInputFile(MediaPath("tone.wav"))) << job->LastError();
  job->ParseOption("acodec", kAmrNbEncoderName);
  EXPECT_LE(job->OpenOutputFile(dir + "/tone.amr", false), 0);
  // Restored right after the open, so that later code searches the usual place again.
  loader.SetLibraryPath(saved);
  // The usual text of an encoder no library has.
  EXPECT_EQ(job->LastError(), "new_audio_stream fail: Unknown encoder 'libopencore_amrnb'");
  EXPECT_TRUE(
      Logged(llError,
             "The AMR-NB encoder library is not available: Load function Encoder_Interface_init@"));
  EXPECT_FALSE(loader.KindLoaded(lkAmrNb));
  // The failed load leaves the entry point null rather than partly bound.
  EXPECT_EQ(lib::Encoder_Interface_Encode, nullptr);
}

TEST(AmrNbMode, NearestOfTheEightRates) {
  // Exact rates give their own mode. 0 and anything above 12200 give MR122, and 1000 below the
  // lowest gives MR475. 7500 is 100 from 7400 and 450 from 7950, so it gives MR74.
  const std::pair<std::int64_t, Mode> cases[] = {
      {4750, MR475},  {5150, MR515},  {5900, MR59}, {6700, MR67},    {7400, MR74},  {7950, MR795},
      {10200, MR102}, {12200, MR122}, {0, MR122},   {128000, MR122}, {1000, MR475}, {7500, MR74},
  };
  for (const auto& [rate, mode] : cases) EXPECT_EQ(AmrNbMode(rate), mode) << rate;
}

}  // namespace
}  // namespace qv::test
