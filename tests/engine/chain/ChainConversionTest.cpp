// The frame chain in whole conversions: a job (and the encoder component over it) converts
// the generated media with hooks, filters, hook libraries and previews; every output is
// decoded again and compared with the source's pictures.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "ChainFixture.h"
#include "TestSupport.h"
#include "component/Encorix.h"
#include "runtime/MainThread.h"

namespace qv::test {
namespace {

using TOptions = std::vector<std::pair<const char*, const char*>>;

// A job whose chain and previewer the tests may look into.
class TInspectedJob : public TCustomFFmpeg {
 public:
  using TCustomFFmpeg::TCustomFFmpeg;
  const TBitmapContext& HookBitmap() const { return frameChain_.HookBitmap; }
  TPreviewer& Previewer() { return previewer_; }
};

// The component's preview window, as the engine sees it: closed by the user after CloseAfter
// pictures.
struct TWindowLog {
  int Made = 0, Shown = 0, Freed = 0;
  int CloseAfter = 3;
};
class TTestWindow : public IPreviewWindow {
 public:
  explicit TTestWindow(TWindowLog& log) : log_(log) { ++log_.Made; }
  ~TTestWindow() override { ++log_.Freed; }
  bool Show(const TBitmap& bitmap, int, std::int64_t) override {
    EXPECT_EQ(bitmap.Width(), 320);
    return ++log_.Shown < log_.CloseAfter;
  }

 private:
  TWindowLog& log_;
};

// Lossless pictures and no sound: the decoded output is what the encoder was given.
const TOptions kLossless{{"vcodec", "ffv1"}, {"an", "1"}, {"vframes", "25"}};

class ChainConversionTest : public ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    scratch = ScratchDir();
    NewJob();
  }
  void NewJob() {
    job = std::make_unique<TInspectedJob>(20);
    job->ResetOptions();
    terminations = 0;
  }
  TInspectedJob& Inspected() { return static_cast<TInspectedJob&>(*job); }

  // Converts a fixture with the output options in this thread; the output's path.
  std::string Convert(const std::string& input, const std::string& output, const TOptions& options,
                      const TOptions& inputOptions = {}) {
    for (const auto& [name, value] : inputOptions) job->ParseOption(name, value);
    EXPECT_TRUE(job->OpenInputFile(MediaPath(input))) << job->LastError();
    const std::string path = scratch + "/" + output;
    for (const auto& [name, value] : options) job->ParseOption(name, value);
    EXPECT_GT(job->OpenOutputFile(path, false), 0) << job->LastError();
    job->DoTerminate = [this](TCustomFFmpeg*) { ++terminations; };
    job->Start(false);
    return path;
  }
  static int FrameCount(const std::string& file) {
    return std::atoi(RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=nb_read_frames -of csv=p=0 '" +
                                file + "'")
                         .c_str());
  }

  std::string scratch;  // wiped by each ScratchDir(): taken once
  int terminations = 0;
};

// --- the custom hook ---

TEST_F(ChainConversionTest, UnchangedHookGivesTheSamePicturesWithinRounding) {
  const std::string plain = Convert("clip.avi", "plain.mkv", kLossless);
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();

  NewJob();
  std::vector<int> frames;
  int converted = 0;
  job->DoCustomHook = [&](TCustomFFmpeg* sender, TBitmap& bitmap, int frame, std::int64_t, bool&,
                          bool&) {
    EXPECT_EQ(sender, job.get());
    EXPECT_EQ(bitmap.Width(), 320);
    EXPECT_EQ(bitmap.Height(), 240);
    frames.push_back(frame);
    converted += Inspected().HookBitmap().LastWasBuffer;  // yuv420p goes through BGR24
  };
  const std::string hooked = Convert("clip.avi", "hooked.mkv", kLossless);
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  ASSERT_GE(frames.size(), 25u);
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], static_cast<int>(i) + 1);
  EXPECT_EQ(converted, static_cast<int>(frames.size()));

  const auto a = Decode(plain, 25), b = Decode(hooked, 25);
  ASSERT_EQ(a.size(), 25u);
  ASSERT_EQ(b.size(), 25u);
  for (int i = 0; i < 25; ++i)
    for (int plane = 0; plane < 3; ++plane)
      EXPECT_GT(Psnr(a[i].get(), b[i].get(), plane), 38.0) << i << " " << plane;
}

// A handler that paints and then throws: logged, and the picture is encoded as decoded.
TEST_F(ChainConversionTest, ThrowingHookLeavesThePicturesAsDecoded) {
  const auto source = Decode("clip.avi", 25);
  ASSERT_EQ(source.size(), 25u);
  int calls = 0;
  job->DoCustomHook = [&](TCustomFFmpeg*, TBitmap& bitmap, int, std::int64_t, bool&, bool&) {
    ++calls;
    std::fill(bitmap.ScanLine(0), bitmap.ScanLine(0) + bitmap.Stride() * bitmap.Height(), 0);
    throw std::runtime_error("no paint left");
  };
  const std::string out = Convert("clip.avi", "thrown.mkv", kLossless);
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_GE(calls, 25);
  EXPECT_EQ(LoggedCount(llError, "Error occurs OnCustomHook: no paint left"), calls);
  const auto output = Decode(out, 25);
  ASSERT_EQ(output.size(), 25u);
  for (int i = 0; i < 25; ++i)
    for (int plane = 0; plane < 3; ++plane)
      EXPECT_TRUE(SamePlane(output[i].get(), source[i].get(), plane)) << i;
}

// Through the component: a white square painted on frames 1 to 10, StopHook on frame 10; the
// rest of the file converts untouched. The inverting hook library never runs: the custom hook
// goes first, and StopHook ends both.
TEST_F(ChainConversionTest, ComponentHookPaintsUntilStopHook) {
  TEncorix encorix;
  const int task = encorix.AddTask(MediaPath("clip.avi"));
  ASSERT_GE(task, 0) << encorix.LastError();
  TOutputOptions options;
  options.VideoCodec = "ffv1";
  options.DisableAudio = true;
  options.CustomHook = true;
  options.ExtOptions = std::string("vhook=") + QV_INVERT_HOOK;
  const std::string out = scratch + "/painted.mkv";
  ASSERT_TRUE(encorix.SetOutputFile(task, out, &options)) << encorix.LastError();
  int calls = 0;
  encorix.OnCustomHook = [&](TCustomEncorix*, PHookInfo info) {
    ++calls;
    EXPECT_EQ(info->TaskIndex, task);
    EXPECT_EQ(info->FrameNumber, calls);
    for (int y = 40; y < 80; ++y)
      std::fill(info->Bitmap->ScanLine(y) + 3 * 200, info->Bitmap->ScanLine(y) + 3 * 240, 255);
    if (info->FrameNumber == 10) info->StopHook = true;
  };
  std::vector<TTerminateInfo> notices;
  encorix.OnTerminate = [&](TCustomEncorix*, const TTerminateInfo& info) {
    notices.push_back(info);
  };
  encorix.StartTask(0);
  ASSERT_FALSE(notices.empty());
  EXPECT_TRUE(notices.front().Finished) << notices.front().ErrorMessage;
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(FrameCount(out), 75);

  const auto source = Decode("clip.avi", 75), output = Decode(out, 75);
  ASSERT_EQ(source.size(), 75u);
  ASSERT_EQ(output.size(), 75u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(Y(output[i].get(), 220, 60), 235, 3) << i;
    EXPECT_NEAR(Y(output[i].get(), 201, 41), 235, 3) << i;
    int far = 0;  // below the square: the source's luma, not inverted
    for (int y = 100; y < 240; y += 2)
      for (int x = 0; x < 320; x += 2)
        far += std::abs(Y(output[i].get(), x, y) - Y(source[i].get(), x, y)) > 8;
    EXPECT_LT(far, 100) << i;
  }
  for (int i = 10; i < 75; ++i)
    for (int plane = 0; plane < 3; ++plane)
      EXPECT_TRUE(SamePlane(output[i].get(), source[i].get(), plane)) << i;
}

// The chain runs once per decoded picture, before any output takes it: two outputs of one
// input both show the square from one call per picture.
TEST_F(ChainConversionTest, HookRunsOncePerPictureForEveryOutput) {
  int calls = 0;
  job->DoCustomHook = [&](TCustomFFmpeg*, TBitmap& bitmap, int, std::int64_t, bool&, bool&) {
    ++calls;
    for (int y = 40; y < 80; ++y)
      std::fill(bitmap.ScanLine(y) + 3 * 200, bitmap.ScanLine(y) + 3 * 240, 255);
  };
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi"))) << job->LastError();
  const std::string first = scratch + "/first.mkv", second = scratch + "/second.avi";
  // (A picture maximum would hold for both outputs.)
  for (const auto& [name, value] : TOptions{{"vcodec", "ffv1"}, {"an", "1"}})
    job->ParseOption(name, value);
  ASSERT_GT(job->OpenOutputFile(first, false), 0) << job->LastError();
  for (const auto& [name, value] :
       TOptions{{"vcodec", "mpeg4"}, {"qscale", "2"}, {"an", "1"}, {"s", "160x120"}})
    job->ParseOption(name, value);
  ASSERT_GT(job->OpenOutputFile(second, false), 0) << job->LastError();
  job->Start(false);
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_EQ(calls, 75);
  EXPECT_EQ(FrameCount(first), 75);
  EXPECT_EQ(FrameCount(second), 75);
  const auto a = Decode(first, 75), b = Decode(second, 75);
  ASSERT_EQ(a.size(), 75u);
  ASSERT_EQ(b.size(), 75u);
  for (int i = 0; i < 75; ++i) EXPECT_NEAR(Y(a[i].get(), 220, 60), 235, 3) << i;
  for (int i = 0; i < 75; ++i) EXPECT_NEAR(Y(b[i].get(), 110, 30), 235, 6) << i;  // scaled to half
}

// Deinterlacing gives one picture for each decoded one, at once: every second row of the
// output is the source's (-1 4 2 4 -1)/8 blend, the others are the source's rows.
TEST_F(ChainConversionTest, DeinterlacedConversionKeepsEveryPicture) {
  const auto source = Decode("clip.avi", 25);
  ASSERT_EQ(source.size(), 25u);
  job->ParseOption("deinterlace", "");
  const std::string deinterlaced = Convert("clip.avi", "deinterlaced.mkv", kLossless);
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_EQ(FrameCount(deinterlaced), 25);
  const auto output = Decode(deinterlaced, 25);
  ASSERT_EQ(output.size(), 25u);
  for (int i : {0, 12, 24}) {
    const AVFrame* in = source[i].get();
    const AVFrame* o = output[i].get();
    int kept = 0, filtered = 0, rows = 0;
    for (int y = 8; y < 232; ++y, ++rows) {
      bool same = true, formula = true;
      for (int x = 0; x < 320; ++x) {
        const int sum = -Y(in, x, y - 2) + 4 * Y(in, x, y - 1) + 2 * Y(in, x, y) +
                        4 * Y(in, x, y + 1) - Y(in, x, y + 2);
        same = same && Y(o, x, y) == Y(in, x, y);
        formula = formula && std::abs(Y(o, x, y) - std::clamp((sum + 4) >> 3, 0, 255)) <= 1;
      }
      kept += same;
      filtered += formula && !same;
    }
    EXPECT_GT(kept, rows / 3) << i;
    EXPECT_GT(filtered, rows / 3) << i;
    EXPECT_EQ(kept + filtered, rows) << i;
  }
}

// Raw BGR24 pictures of even size whose rows need no padding go to the handler as they are
// and the handler's pixels come back exactly.
TEST_F(ChainConversionTest, EvenSizedBgr24IsHandedOverWithoutConversion) {
  const auto source = Decode("bgr24.avi", 25);
  ASSERT_EQ(source.size(), 25u);
  ASSERT_EQ(source[0]->format, AV_PIX_FMT_BGR24);
  int calls = 0, converted = 0, scalers = 0;
  job->DoCustomHook = [&](TCustomFFmpeg*, TBitmap& bitmap, int frame, std::int64_t, bool&, bool&) {
    ++calls;
    converted += Inspected().HookBitmap().LastWasBuffer;
    scalers += Inspected().HookBitmap().ToRgb != nullptr;
    ASSERT_EQ(bitmap.Stride(), 480);
    const AVFrame* s = source[frame - 1].get();
    for (int y = 0; y < 120; ++y)
      ASSERT_EQ(std::memcmp(bitmap.ScanLine(y), s->data[0] + y * s->linesize[0], 480), 0);
    for (int y = 8; y < 16; ++y)
      for (int x = 8; x < 16; ++x) {
        std::uint8_t* bgr = bitmap.ScanLine(y) + 3 * x;
        bgr[0] = 0, bgr[1] = 0, bgr[2] = 255;
      }
  };
  const std::string out =
      Convert("bgr24.avi", "bgr.avi", {{"vcodec", "rawvideo"}, {"pix_fmt", "bgr24"}});
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_EQ(calls, 25);
  EXPECT_EQ(converted, 0);
  EXPECT_EQ(scalers, 0);
  const auto output = Decode(out, 25);
  ASSERT_EQ(output.size(), 25u);
  for (int i = 0; i < 25; ++i) {
    const AVFrame* o = output[i].get();
    const AVFrame* s = source[i].get();
    ASSERT_EQ(o->format, AV_PIX_FMT_BGR24);
    for (int y = 0; y < 120; ++y) {
      const std::uint8_t* row = o->data[0] + y * o->linesize[0];
      const std::uint8_t* was = s->data[0] + y * s->linesize[0];
      for (int x = 0; x < 160; ++x) {
        const bool red = y >= 8 && y < 16 && x >= 8 && x < 16;
        const std::uint8_t expected[3] = {red ? std::uint8_t{0} : was[3 * x],
                                          red ? std::uint8_t{0} : was[3 * x + 1],
                                          red ? std::uint8_t{255} : was[3 * x + 2]};
        ASSERT_EQ(std::memcmp(row + 3 * x, expected, 3), 0)
            << "frame " << i << " at " << x << "," << y;
      }
    }
  }
}

// --- filters and hook libraries ---

TEST_F(ChainConversionTest, MirroringAndNegatingFilters) {
  const auto source = Decode("clip.avi", 25);
  ASSERT_EQ(source.size(), 25u);
  TOptions options = kLossless;
  options.push_back({"vf", "hflip,vflip,negate"});
  const std::string out = Convert("clip.avi", "filtered.mkv", options);
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  const auto output = Decode(out, 25);
  ASSERT_EQ(output.size(), 25u);
  for (int i = 0; i < 25; i += 6) {
    int off = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        off += Y(output[i].get(), x, y) != 255 - Y(source[i].get(), 319 - x, 239 - y);
    EXPECT_EQ(off, 0) << i;
  }
}

// The graph's output size is the encoder's; a broken text stops the run with the library's
// reason.
TEST_F(ChainConversionTest, PadCropAndScaleFiltersSizeTheOutput) {
  const struct {
    const char* Filters;
    const char* Size;
  } cases[] = {{"pad=400:300:40:30", "400x300"},
               {"crop=160:120:0:0", "160x120"},
               {"scale=176:144", "176x144"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Filters);
    NewJob();
    TOptions options = kLossless;
    options.push_back({"vf", c.Filters});
    const std::string out = Convert("clip.avi", "sized.mkv", options);
    ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
    EXPECT_EQ(
        ProbeEntry(out, "stream=width", "v:0") + "x" + ProbeEntry(out, "stream=height", "v:0"),
        c.Size);
    EXPECT_EQ(FrameCount(out), 25);
  }

  NewJob();
  Convert("clip.avi", "broken.mkv", {{"vcodec", "ffv1"}, {"vf", "hflip,nosuchfilter"}});
  EXPECT_TRUE(job->ErrorOccurred());
  EXPECT_EQ(job->ErrorMessage().rfind("Error opening filters: ", 0), 0u) << job->ErrorMessage();
  EXPECT_GT(job->ErrorMessage().size(), std::string("Error opening filters: ").size());
  EXPECT_EQ(terminations, 1);
}

TEST_F(ChainConversionTest, FrameHookLibraryInvertsTheOutput) {
  const auto source = Decode("clip.avi", 25);
  ASSERT_EQ(source.size(), 25u);
  job->ParseOption("vhook", QV_INVERT_HOOK);
  const std::string out = Convert("clip.avi", "inverted.mkv", kLossless);
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  const auto output = Decode(out, 25);
  ASSERT_EQ(output.size(), 25u);
  for (int i = 0; i < 25; ++i) {
    int off = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        off += Y(output[i].get(), x, y) != 255 - Y(source[i].get(), x, y);
    EXPECT_EQ(off, 0) << i;
    EXPECT_TRUE(SamePlane(output[i].get(), source[i].get(), 1)) << i;
  }
}

// Through the component: filters from the record, a hook library from the option text; a
// library without "Process" refuses the output.
TEST_F(ChainConversionTest, ComponentFiltersAndHookLibraries) {
  TEncorix encorix;
  const int task = encorix.AddTask(MediaPath("clip.avi"));
  ASSERT_GE(task, 0) << encorix.LastError();
  TOutputOptions refused;
  refused.ExtOptions = std::string("vhook=") + QV_NO_PROCESS_HOOK;
  EXPECT_FALSE(encorix.SetOutputFile(task, scratch + "/refused.mkv", &refused));
  EXPECT_EQ(encorix.LastError(),
            std::string("Failed to add video hook function: ") + QV_NO_PROCESS_HOOK);

  TOutputOptions options;
  options.VideoCodec = "ffv1";
  options.DisableAudio = true;
  options.VideoFilters = "hflip";
  options.ExtOptions = std::string("vhook=") + QV_INVERT_HOOK + "\nvframes=5";
  const std::string out = scratch + "/both.mkv";
  ASSERT_TRUE(encorix.SetOutputFile(task, out, &options)) << encorix.LastError();
  std::vector<TTerminateInfo> notices;
  encorix.OnTerminate = [&](TCustomEncorix*, const TTerminateInfo& info) {
    notices.push_back(info);
  };
  encorix.StartTask(0);
  ASSERT_FALSE(notices.empty());
  EXPECT_TRUE(notices.front().Finished) << notices.front().ErrorMessage;
  const auto source = Decode("clip.avi", 5), output = Decode(out, 5);
  ASSERT_EQ(output.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    int off = 0;
    for (int y = 0; y < 240; y += 3)
      for (int x = 0; x < 320; x += 3)
        off += Y(output[i].get(), x, y) != 255 - Y(source[i].get(), 319 - x, y);
    EXPECT_EQ(off, 0) << i;
  }
}

// --- previews ---

TEST_F(ChainConversionTest, PreviewBitmapsComeNoMoreOftenThanTheInterval) {
  // The previewer's own clock, as it read it for the picture being shown.
  std::int64_t lastRead = 0;
  int reads = 0;
  Inspected().Previewer().Clock = [&] {
    ++reads;
    return lastRead = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  };
  std::vector<std::int64_t> shown, pts;
  std::vector<int> frames;
  job->SetPreviewFlags(kPreviewBitmapFlag);
  job->PreviewInterval = 20000;
  job->DoPreviewBitmap = [&](TCustomFFmpeg*, const TBitmap& bitmap, int frame, std::int64_t time) {
    EXPECT_EQ(bitmap.Width(), 160);  // the encoded picture
    EXPECT_EQ(bitmap.Height(), 120);
    shown.push_back(lastRead);
    frames.push_back(frame);
    pts.push_back(time);
  };
  // From one second on: two seconds of pictures, whose times are the output's.
  const std::string out =
      Convert("clip.avi", "previewed.avi", {{"vcodec", "mpeg4"}, {"s", "160x120"}, {"an", "1"}},
              {{"ss", "1"}});
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  const int encoded = FrameCount(out);
  EXPECT_NEAR(encoded, 50, 1);
  EXPECT_EQ(reads, encoded) << "one look at the clock per encoded picture";
  ASSERT_GE(shown.size(), 1u);
  EXPECT_LT(shown.size(), static_cast<std::size_t>(encoded));
  EXPECT_EQ(pts.front(), 0);
  // The 51st picture the rate rule sometimes lets through (see the count above) starts at 2 s.
  EXPECT_LE(pts.back(), 2000000);
  for (std::size_t i = 1; i < shown.size(); ++i) {
    EXPECT_GT(shown[i] - shown[i - 1], 20000) << i;
    EXPECT_GT(frames[i], frames[i - 1]);
    EXPECT_GT(pts[i], pts[i - 1]);
  }

  // An interval longer than the run: the first picture only.
  NewJob();
  int calls = 0;
  job->SetPreviewFlags(kPreviewBitmapFlag);
  job->PreviewInterval = 3600000000LL;
  job->DoPreviewBitmap = [&](TCustomFFmpeg*, const TBitmap&, int frame, std::int64_t) {
    ++calls;
    EXPECT_EQ(frame, 1);
  };
  Convert("clip.avi", "once.avi", {{"vcodec", "mpeg4"}, {"an", "1"}});
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_EQ(calls, 1);
}

// Bit 0: the job makes its window on the first preview; once the user has closed it the bit
// is cleared, the window is freed and none reappears.
TEST_F(ChainConversionTest, PreviewWindowClosedByTheUserStaysClosed) {
  TWindowLog windows;
  job->SetPreviewWindowFactory(
      [&](TCustomFFmpeg*) { return std::make_shared<TTestWindow>(windows); });
  job->SetPreviewFlags(kPreviewWindowFlag);
  job->PreviewInterval = 0;
  Convert("clip.avi", "window.avi", {{"vcodec", "mpeg4"}, {"an", "1"}});
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_EQ(windows.Made, 1);
  EXPECT_EQ(windows.Shown, 3);
  EXPECT_EQ(windows.Freed, 1);
  EXPECT_EQ(job->PreviewFlags(), 0);
}

// Through the component on a worker thread: the handler runs on the main thread while the
// job waits for it, and switching previews off from there neither waits for the job nor
// lets another preview through.
TEST_F(ChainConversionTest, ComponentPreviewSwitchedOffFromItsHandler) {
  TEncorix encorix;
  encorix.SetPreviewBitmap(true);
  const int task = encorix.AddTask(MediaPath("clip.avi"));
  ASSERT_GE(task, 0) << encorix.LastError();
  TOutputOptions options;
  options.VideoCodec = "mpeg4";
  options.DisableAudio = true;
  ASSERT_TRUE(encorix.SetOutputFile(task, scratch + "/preview.avi", &options))
      << encorix.LastError();
  int previews = 0;
  encorix.OnPreviewBitmap = [&](TCustomEncorix* sender, const TPreviewInfo& info) {
    ++previews;
    EXPECT_EQ(info.TaskIndex, task);
    EXPECT_EQ(info.Bitmap->Width(), 320);
    sender->SetPreviewBitmap(false);
  };
  std::mutex mutex;
  std::vector<TTerminateInfo> notices;
  encorix.OnTerminate = [&](TCustomEncorix*, const TTerminateInfo& info) {
    std::lock_guard lock(mutex);
    notices.push_back(info);
  };
  encorix.StartTask(1);
  WaitWhileServing([&] {
    std::lock_guard lock(mutex);
    return notices.size() >= 2;  // the task's and the all-done notice
  });
  EXPECT_EQ(previews, 1);
  std::lock_guard lock(mutex);
  for (const TTerminateInfo& n : notices) EXPECT_TRUE(n.Finished) << n.ErrorMessage;
}

// --- stream copy ---

TEST_F(ChainConversionTest, StreamCopyRefusesHooksAndPreviews) {
  const struct {
    std::function<void(TCustomFFmpeg&)> Set;
    const char* Message;
  } cases[] = {
      {[](TCustomFFmpeg& j) {
         j.DoCustomHook = [](TCustomFFmpeg*, TBitmap&, int, std::int64_t, bool&, bool&) {};
       },
       "-vcodec copy and CustomHook are incompatible (frames are not decoded)"},
      {[](TCustomFFmpeg& j) { j.ParseOption("vhook", QV_INVERT_HOOK); },
       "-vcodec copy and -vhook are incompatible (frames are not decoded)"},
      {[](TCustomFFmpeg& j) { j.SetPreviewFlags(kPreviewBitmapFlag); },
       "-vcodec copy and PostHooks are incompatible (frames are not decoded)"},
      {[](TCustomFFmpeg& j) { j.SetPreviewFlags(kPreviewWindowFlag); },
       "-vcodec copy and PostHooks are incompatible (frames are not decoded)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    NewJob();
    c.Set(*job);
    const std::string out = Convert("clip.mp4", "copy.mkv", {{"vcodec", "copy"}});
    EXPECT_TRUE(job->ErrorOccurred());
    EXPECT_FALSE(job->Finished());
    EXPECT_EQ(job->ErrorMessage(), c.Message);
    EXPECT_EQ(terminations, 1);
  }

  // The component's hook and preview switches give the same refusals.
  for (const bool hook : {true, false}) {
    TEncorix encorix;
    encorix.SetPreviewBitmap(!hook);
    const int task = encorix.AddTask(MediaPath("clip.mp4"));
    ASSERT_GE(task, 0) << encorix.LastError();
    TOutputOptions options;
    options.VideoCodec = "copy";
    options.CustomHook = hook;
    ASSERT_TRUE(encorix.SetOutputFile(task, scratch + "/copy.mkv", &options))
        << encorix.LastError();
    encorix.OnCustomHook = [](TCustomEncorix*, PHookInfo) {};
    std::vector<TTerminateInfo> notices;
    encorix.OnTerminate = [&](TCustomEncorix*, const TTerminateInfo& info) {
      notices.push_back(info);
    };
    encorix.StartTask(0);
    ASSERT_FALSE(notices.empty());
    EXPECT_TRUE(notices.front().ErrorOccurred);
    EXPECT_EQ(notices.front().ErrorMessage,
              hook ? "-vcodec copy and CustomHook are incompatible (frames are not decoded)"
                   : "-vcodec copy and PostHooks are incompatible (frames are not decoded)");
  }
}

}  // namespace
}  // namespace qv::test
