// The encoder component's properties, its task list and how its option records reach the
// engine.
#include <filesystem>

#include "ComponentFixture.h"
#include "component/FFmpegTask.h"
#include "engine/job/OutputStream.h"

namespace qv::test {
namespace {

TEST_F(ComponentTest, PropertyDefaultsAndSetterRules) {
  EXPECT_EQ(encorix.ProgressInterval(), 500);
  EXPECT_EQ(encorix.ThreadPriority(), tpNormal);
  EXPECT_TRUE(encorix.TriggerEventInMainThread());
  EXPECT_FALSE(encorix.Preview() || encorix.PreviewBitmap());
  // Values under 100 are raised to 100, negatives included, and larger ones are kept: 50 and -5
  // read back as 100, while 101 and 2000 stay as given.
  for (auto [given, kept] : {std::pair{50, 100}, {100, 100}, {101, 101}, {-5, 100}, {2000, 2000}}) {
    encorix.SetProgressInterval(given);
    EXPECT_EQ(encorix.ProgressInterval(), kept) << given;
  }
  // SetAbout accepts a value, yet Version still reads "3.3", so the about text never reaches the
  // version string.
  encorix.SetAbout("anything");
  EXPECT_EQ(encorix.Version(), "3.3");
  EXPECT_TRUE(encorix.LibrariesLoaded());
}

TEST_F(ComponentTest, PreviewSettersChangeOneBitOfEveryTask) {
  encorix.SetPreviewBitmap(true);
  const int first = encorix.AddTask(MediaPath("clip.avi"));
  const int second = encorix.AddTask(MediaPath("clip.mp4"));
  ASSERT_GE(second, 0) << encorix.LastError();
  // PreviewFlags keeps the two properties as bits, Preview as 1 and PreviewBitmap as 2, so both
  // set gives 3. A new task copies the component's current bits, and each setter changes only its
  // own bit on every task already in the list.
  EXPECT_EQ(encorix.Task(first).PreviewFlags(), 2) << "new tasks take both properties";
  encorix.SetPreview(true);
  EXPECT_EQ(encorix.Task(first).PreviewFlags(), 3);
  EXPECT_EQ(encorix.Task(second).PreviewFlags(), 3);
  encorix.SetPreviewBitmap(false);
  EXPECT_EQ(encorix.Task(second).PreviewFlags(), 1);
  encorix.SetPreview(false);
  EXPECT_EQ(encorix.Task(first).PreviewFlags(), 0);
}

TEST_F(ComponentTest, AddTaskOpensTheInputAndFillsAnEmptyFileName) {
  TInputOptions options;
  options.FileFormat = "avi";
  const int index = encorix.AddTask(MediaPath("clip.avi"), &options);
  ASSERT_EQ(index, 0) << encorix.LastError();
  // AddTask writes the opened file name back into the caller's record when its FileName was empty,
  // so the record is read again after the call.
  EXPECT_EQ(options.FileName, MediaPath("clip.avi"));
  EXPECT_EQ(encorix.TaskCount(), 1);
  TFFmpeg& task = encorix.Task(0);
  ASSERT_TRUE(task.InputOptions(0).has_value());
  EXPECT_EQ(task.InputOptions(0)->FileName, MediaPath("clip.avi"));
  EXPECT_EQ(task.Pending().Verbose, 1);
  // The slot's probe looks at the opened input.
  ASSERT_NE(task.InputProbeIfAny(0), nullptr);
  // The probe and InputContext(0, 0) must be the same context, so the probe reads the input the
  // task will convert rather than a second opening of the file.
  EXPECT_EQ(task.InputProbeIfAny(0)->Context(), encorix.InputContext(0, 0));
  EXPECT_EQ(task.InputProbeIfAny(0)->VideoStreamCount(), 1);
  // The duration accessor: about three seconds.
  EXPECT_NEAR(encorix.InputDuration(0, 0), 3000000, 200000);
  // Input slot 1 does not exist on a one-input task, so the accessors give null and -1 instead of
  // throwing; only a task index past the end of the list throws out_of_range.
  EXPECT_EQ(encorix.InputContext(0, 1), nullptr);
  EXPECT_EQ(encorix.InputDuration(0, 1), -1);
  EXPECT_THROW(encorix.InputContext(1, 0), std::out_of_range);
}

TEST_F(ComponentTest, AddTaskFailuresLeaveTheListUnchangedWithLastError) {
  ASSERT_EQ(encorix.AddTask(MediaPath("clip.mp4")), 0);
  struct TCase {
    const char* Name;
    std::string File;
    std::string ExtOptions;
    std::string Error;  // part of LastError
  };
  // Every case must fail without adding a task. Searching for an empty Error text matches any
  // message, so those cases only need LastError to be non-empty.
  const TCase cases[] = {
      {"missing file", scratch + "/none.avi", "", "none.avi"},
      {"not media", MediaPath("random.bin"), "", ""},
      {"bad engine option", MediaPath("clip.mp4"), "r=abc", "Incorrect frame rate"},
      {"unknown forced format", MediaPath("clip.mp4"), "f=nosuchformat", ""},
  };
  for (const TCase& c : cases) {
    TInputOptions options;
    options.ExtOptions = c.ExtOptions;
    EXPECT_EQ(encorix.AddTask(c.File, &options), -1) << c.Name;
    // The count stays at 1 after each case: a failed open adds nothing and leaves the earlier task
    // in place.
    EXPECT_EQ(encorix.TaskCount(), 1) << c.Name;
    EXPECT_FALSE(encorix.LastError().empty()) << c.Name;
    EXPECT_NE(encorix.LastError().find(c.Error), std::string::npos)
        << c.Name << ": " << encorix.LastError();
  }
}

TEST_F(ComponentTest, OutputRecordReachesTheEngineInItsOrder) {
  ASSERT_EQ(encorix.AddTask(MediaPath("clip.avi")), 0);
  TOutputOptions options;
  options.VideoCodec = "mpeg4";
  options.AudioCodec = "mp2";
  options.FrameSize = "160x120";
  options.VideoBitrate = 300000;
  options.AudioBitrate = 64000;
  options.AudioSampleRate = 22050;
  options.AudioChannels = 1;
  options.GopSize = 12;
  options.RecordingTime = 1000000;
  options.Metadata.Title = "Quorvex title";
  // The record's always-applied fields come after the text's first pass and win over it;
  // the second pass adds another video stream with the list's codec and size.
  options.ExtOptions = "vsync=2<CRLF>async=1<CRLF>newvideo=";
  const std::string out = scratch + "/out.avi";
  ASSERT_TRUE(encorix.SetOutputFile(0, out, &options)) << encorix.LastError();
  // SetOutputFile fills the record's FileName with the output path, as AddTask does for the input.
  EXPECT_EQ(options.FileName, out);

  TFFmpeg& task = encorix.Task(0);
  EXPECT_EQ(task.OutputCount(), 1);
  ASSERT_TRUE(task.OutputOptions(0).has_value());
  EXPECT_EQ(task.OutputOptions(0)->FrameSize, "160x120");
  // Once the record's fields are applied, the text's vsync=2 ends up as -1 and its async=1 as 0.
  EXPECT_EQ(task.Pending().VideoSyncMethod, -1);
  EXPECT_EQ(task.Pending().AudioSyncMethod, 0);
  // A RecordingTime of 1000000 (one second) becomes the task's total duration, instead of the
  // three-second input length.
  EXPECT_EQ(task.TotalDuration(), 1000000);
  // CustomHook was left false, so the task holds no hook callable.
  EXPECT_FALSE(static_cast<bool>(task.DoCustomHook));

  const auto& streams = task.OutputStreams();
  // There are three streams: the record's video and audio, then the one added by newvideo=, which
  // takes mpeg4 and the 160-pixel width from the list.
  ASSERT_EQ(streams.size(), 3u);
  const AVCodecContext* video = streams[0]->Encoder.get();
  const AVCodecContext* audio = streams[1]->Encoder.get();
  ASSERT_TRUE(video && audio);
  EXPECT_STREQ(streams[0]->Codec->name, "mpeg4");
  EXPECT_EQ(video->width, 160);
  EXPECT_EQ(video->height, 120);
  EXPECT_EQ(video->bit_rate, 300000);
  EXPECT_EQ(video->gop_size, 12);
  EXPECT_STREQ(streams[1]->Codec->name, "mp2");
  EXPECT_EQ(audio->bit_rate, 64000);
  EXPECT_EQ(audio->sample_rate, 22050);
  EXPECT_EQ(audio->ch_layout.nb_channels, 1);
  ASSERT_NE(streams[2]->Codec, nullptr);
  EXPECT_STREQ(streams[2]->Codec->name, "mpeg4");
  EXPECT_EQ(streams[2]->Encoder->width, 160);
  // Metadata.Title lands in the output file's metadata dictionary. av_dict_get with a null
  // previous entry returns the first entry whose key matches "title".
  const AVDictionaryEntry* title =
      lib::av_dict_get(task.OutputFile(0)->metadata, "title", nullptr, 0);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->value, "Quorvex title");
}

TEST_F(ComponentTest, CustomHookAndNoRecord) {
  ASSERT_EQ(encorix.AddTask(MediaPath("clip.mp4")), 0);
  TOutputOptions options;
  options.CustomHook = true;
  options.VideoCodec = "mpeg4";
  ASSERT_TRUE(encorix.SetOutputFile(0, scratch + "/a.mkv", &options)) << encorix.LastError();
  // With CustomHook set, DoCustomHook holds a callable, the opposite of the unset case above.
  EXPECT_TRUE(static_cast<bool>(encorix.Task(0).DoCustomHook));
  // Without a record the output takes the format's codecs and the slot keeps no copy.
  ASSERT_TRUE(encorix.SetOutputFile(0, scratch + "/b.mkv")) << encorix.LastError();
  EXPECT_EQ(encorix.Task(0).OutputCount(), 2);
  // Slot 0 still has its record copy, while slot 1 was set without one.
  EXPECT_FALSE(encorix.Task(0).OutputOptions(1).has_value());
}

TEST_F(ComponentTest, SetOutputFileFailuresReportWithoutThrowing) {
  ASSERT_EQ(encorix.AddTask(MediaPath("clip.mp4")), 0);
  TOutputOptions badCodec;
  badCodec.VideoCodec = "nosuchcodec";
  EXPECT_FALSE(encorix.SetOutputFile(0, scratch + "/x.avi", &badCodec));
  EXPECT_FALSE(encorix.LastError().empty());
  // Even a refused codec leaves slot 0 with a record copy, but reset, so VideoCodec reads empty
  // instead of the rejected name.
  ASSERT_TRUE(encorix.Task(0).OutputOptions(0).has_value());
  EXPECT_TRUE(encorix.Task(0).OutputOptions(0)->VideoCodec.empty())
      << "the failed slot's copy is reset";

  TOutputOptions badRate;
  badRate.FrameRate = "fast";
  EXPECT_FALSE(encorix.SetOutputFile(0, scratch + "/y.avi", &badRate));
  // An unreadable FrameRate gives exactly this text, the same message the "r=abc" engine option
  // produced when adding a task.
  EXPECT_EQ(encorix.LastError(), "Incorrect frame rate");

  EXPECT_FALSE(encorix.SetOutputFile(0, scratch + "/no/such/folder/z.avi"));
  EXPECT_FALSE(encorix.LastError().empty());
  // After three failures, by codec, by rate and by an unreachable folder, no output is left on the
  // task.
  EXPECT_EQ(encorix.Task(0).OutputCount(), 0);
  // A bad task index is the one failure here that throws instead of returning false.
  EXPECT_THROW(encorix.SetOutputFile(3, scratch + "/w.avi"), std::out_of_range);
}

TEST_F(ComponentTest, TheTwentyFirstOutputIsRefused) {
  ASSERT_EQ(encorix.AddTask(MediaPath("tone.wav")), 0);
  // Outputs out0 to out19 are accepted; the call for out20 is refused with the limit message and
  // the count stays at 20.
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(encorix.SetOutputFile(0, scratch + "/out" + std::to_string(i) + ".wav"))
        << i << encorix.LastError();
  EXPECT_FALSE(encorix.SetOutputFile(0, scratch + "/out20.wav"));
  EXPECT_EQ(encorix.LastError(), "max output files 20 reached");
  EXPECT_EQ(encorix.Task(0).OutputCount(), 20);
}

TEST_F(ComponentTest, RemoveTaskMovesLaterTasksDown) {
  ASSERT_EQ(encorix.AddTask(MediaPath("clip.avi")), 0);
  ASSERT_EQ(encorix.AddTask(MediaPath("clip.mp4")), 1);
  const TFFmpeg* second = &encorix.Task(1);
  encorix.RemoveTask(0);
  EXPECT_EQ(encorix.TaskCount(), 1);
  // The address taken before the removal equals Task(0) afterwards, so the later tasks shift down
  // without their objects being moved or copied.
  EXPECT_EQ(&encorix.Task(0), second);
  // Index 1 is now past the end of a one-task list.
  EXPECT_THROW(encorix.RemoveTask(1), std::out_of_range);
}

TEST_F(ComponentTest, ClearTasksEmptiesLastError) {
  EXPECT_EQ(encorix.AddTask(scratch + "/missing.avi"), -1);
  ASSERT_FALSE(encorix.LastError().empty());
  encorix.ClearTasks();
  // A failed AddTask leaves a message in LastError, and ClearTasks must empty it.
  EXPECT_TRUE(encorix.LastError().empty());
}

TEST_F(ComponentTest, LoadLibrariesFromAFolderFallsBackToTheSystem) {
  // Loading from the scratch folder must still succeed and leave the libraries marked as loaded.
  EXPECT_TRUE(encorix.LoadLibraries(scratch));
  EXPECT_TRUE(encorix.LibrariesLoaded());
}

}  // namespace
}  // namespace qv::test
