/*
 * Checks the program's single FFmpeg logger. Library messages are fed in through its
 * libavutil-style callback, joined per thread into whole lines, prefixed with the object's class
 * name and address or thread label, filtered by level and handed to the OnLog callback; program
 * messages pass through Log. The fixture collects each delivered line into a mutex-guarded list,
 * since some tests deliver from worker threads. Other tests check conversions between program and
 * library level numbers, level names, and the refusal of a second logger instance.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <barrier>
#include <cstdarg>
#include <mutex>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "runtime/FFmpegLoader.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryEntries.h"
#include "runtime/LibraryIO.h"
#include "runtime/LogList.h"
#include "runtime/Threads.h"

namespace qv {
namespace {

// One delivered line as the OnLog callback received it.
struct Event {
  std::uint32_t threadId;
  TLogLevel level;
  std::string msg;
};

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger.SetLogLevel(llInfo);
    // The logger is a process-wide instance, so each test installs its own collector here and
    // TearDown removes it again; the lambda captures this, which does not outlive the test.
    logger.SetOnLog(
        [this](const void*, std::uint32_t tid, TLogLevel level, const std::string& msg) {
          std::lock_guard lock(mutex);
          events.push_back({tid, level, msg});
        });
  }
  void TearDown() override { logger.SetOnLog(nullptr); }

  // Returns a copy taken under the lock, so a test can read it while worker threads may still be
  // appending.
  std::vector<Event> Events() {
    std::lock_guard lock(mutex);
    return events;
  }

  TFFLogger& logger = GetLogger();
  std::mutex mutex;
  std::vector<Event> events;
};

// Calls the library callback the way libavutil does.
void FromLibrary(void* ctx, int level, const char* fmt, ...) {
  // Packs the arguments into a va_list, the form in which libavutil hands them to a callback set
  // with av_log_set_callback.
  va_list args;
  va_start(args, fmt);
  TFFLogger::LogCallback(ctx, level, fmt, args);
  va_end(args);
}

const char* Mpeg4Name(void*) { return "mpeg4"; }

// The class description of a library object named "mpeg4".
const AVClass mpeg4Class = [] {
  // libavutil reads an object's AVClass through a pointer at the object's start; item_name
  // supplies the name shown in the prefix.
  AVClass c{};
  c.class_name = "mpeg4";
  c.item_name = &Mpeg4Name;
  c.version = LIBAVUTIL_VERSION_INT;
  return c;
}();

TEST_F(LoggerTest, ReassemblesFragmentsAndPrefixesOnlyTheStartOfALine) {
  // A library object at 0x0012ABCD, as in the field report this reproduces.
  void* page = mmap(reinterpret_cast<void*>(0x12A000), 4096, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  // Mapping a page at a fixed address makes the printed pointer predictable; MAP_FIXED_NOREPLACE
  // fails rather than overwrite an existing mapping, and then the test stops here.
  ASSERT_EQ(page, reinterpret_cast<void*>(0x12A000));
  void* ctx = reinterpret_cast<void*>(0x12ABCD);
  const AVClass* cls = &mpeg4Class;
  // Puts the AVClass pointer at the object's start, where the logger looks for it.
  std::memcpy(ctx, &cls, sizeof cls);

  // abc has no line feed, so it is held as the calling thread's partial line.
  FromLibrary(ctx, AV_LOG_ERROR, "%s", "abc");
  EXPECT_TRUE(Events().empty()) << "a line without its line feed waits";
  // This completes the held line as abcdef and then gives a second whole line, xyz; the prefix,
  // with the pointer as 16 upper-case hex digits, goes only on the first line, which began in the
  // earlier call.
  FromLibrary(ctx, AV_LOG_ERROR, "def\n%s\n", "xyz");
  munmap(page, 4096);

  const auto got = Events();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].msg, "[mpeg4 @ 000000000012ABCD]abcdef");
  EXPECT_EQ(got[1].msg, "xyz");
  EXPECT_EQ(got[0].level, llError);
  // The line keeps the id of the thread that logged it, and AV_LOG_ERROR maps to llError.
  EXPECT_EQ(got[0].threadId, CurrentThreadId());
}

TEST_F(LoggerTest, InterleavedPartialLinesOfTwoThreadsStayApart) {
  // Worker lines then go straight to the callback, which the fixture's mutex allows, instead of
  // waiting for a main thread that only joins here.
  logger.SetTriggerEventInMainThread(false);
  // Each worker arrives three times; a logs before its first arrival and after its second, b after
  // its first and before its second, which forces a1, b1, a2, b2.
  std::barrier step(2);
  std::uint32_t ids[2] = {};
  // Order: a1, b1, a2, b2.
  std::thread a([&] {
    ids[0] = CurrentThreadId();
    FromLibrary(nullptr, AV_LOG_INFO, "%s", "a1");
    step.arrive_and_wait();
    step.arrive_and_wait();
    FromLibrary(nullptr, AV_LOG_INFO, "%s\n", "a2");
    step.arrive_and_wait();
  });
  std::thread b([&] {
    ids[1] = CurrentThreadId();
    step.arrive_and_wait();
    FromLibrary(nullptr, AV_LOG_INFO, "%s", "b1");
    step.arrive_and_wait();
    step.arrive_and_wait();
    FromLibrary(nullptr, AV_LOG_INFO, "%s\n", "b2");
  });
  a.join();
  b.join();
  logger.SetTriggerEventInMainThread(true);

  const auto got = Events();
  ASSERT_EQ(got.size(), 2u);
  for (const Event& e : got) {
    if (e.threadId == ids[0]) {
      EXPECT_EQ(e.msg, "a1a2");
    } else if (e.threadId == ids[1]) {
      EXPECT_EQ(e.msg, "b1b2");
    } else {
      ADD_FAILURE() << "unknown thread " << e.threadId;
    }
  }
  // Both lines ended before their threads did, and no per-thread partial line may outlive its
  // thread.
  EXPECT_EQ(detail::LogList().ItemCount(), 0u) << "items of ended threads are dropped";
}

TEST_F(LoggerTest, AFragmentLongerThanTheBufferIsCut) {
  const std::string longText(5000, 'x');
  // A held fragment is kept only up to 2047 characters; the rest is lost, not carried into a
  // further line, so the line feed yields one line of 2047 x.
  FromLibrary(nullptr, AV_LOG_ERROR, "%s", longText.c_str());
  FromLibrary(nullptr, AV_LOG_ERROR, "\n");
  const auto got = Events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, std::string(2047, 'x'));
}

TEST_F(LoggerTest, LibraryLinesAboveTheLibraryLevelAreDropped) {
  // The fixture sets llInfo, so debug lines from the library never reach the callback, even whole
  // ones.
  FromLibrary(nullptr, AV_LOG_DEBUG, "noise\n");
  EXPECT_TRUE(Events().empty());
}

struct LevelCase {
  TLogLevel setting;
  TLogLevel message;
  bool delivered;
  // Lets gtest print a case in its failure messages.
  friend std::ostream& operator<<(std::ostream& os, const LevelCase& c) {
    return os << "setting " << c.setting << ", message " << c.message;
  }
};

class LoggerLevelTest : public LoggerTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LoggerLevelTest, ProgramMessagesPassByLevel) {
  logger.SetLogLevel(GetParam().setting);
  logger.Log(this, GetParam().message, "message %d", 1);
  EXPECT_EQ(Events().size(), GetParam().delivered ? 1u : 0u);
  if (GetParam().delivered) {
    EXPECT_EQ(Events()[0].msg, "message 1");
  }
}

// Each case states whether a program message of one level passes a given setting, for example an
// llVerbose message passes the llError setting while an llWarning one does not.
INSTANTIATE_TEST_SUITE_P(
    Levels, LoggerLevelTest,
    ::testing::Values(LevelCase{llError, llWarning, false}, LevelCase{llError, llError, true},
                      LevelCase{llError, llVerbose, true}, LevelCase{llError, llQuiet, true},
                      LevelCase{llQuiet, llVerbose, false}, LevelCase{llQuiet, llError, false},
                      LevelCase{llQuiet, llQuiet, true}, LevelCase{llInfo, llDebug, false}),
    [](const auto& testCase) {
      // Parameterised test names may hold only letters, digits and underscores, so the levels
      // appear as their numbers.
      return "Setting" + std::to_string(testCase.param.setting) + "Message" +
             std::to_string(testCase.param.message);
    });

TEST_F(LoggerTest, QuietTellsTheLibraryMinusEight) {
  // Reading av_log_get_level needs the real library loaded.
  test::LoadEncoderLibraries();
  logger.SetLogLevel(llQuiet);
  // -8 and 48 are libavutil's AV_LOG_QUIET and AV_LOG_DEBUG, and LibraryLevel must agree with the
  // library's own value.
  EXPECT_EQ(lib::av_log_get_level(), -8);
  EXPECT_EQ(LibraryLevel(), -8);
  logger.SetLogLevel(llDebug);
  EXPECT_EQ(lib::av_log_get_level(), 48);
}

TEST(LogLevelTest, ConvertsToAndFromLibraryNumbers) {
  EXPECT_EQ(ToLibraryLevel(llQuiet), -8);
  EXPECT_EQ(ToLibraryLevel(llDebug), 48);
  // Numbers round down to the nearest library level, anything above -8 but below AV_LOG_PANIC (0)
  // counts as llPanic, and the ends are clamped: 30 lies between AV_LOG_WARNING (24) and
  // AV_LOG_INFO (32), so it is llWarning, 47 is llVerbose and -100 is llQuiet.
  const std::pair<int, TLogLevel> cases[] = {{-100, llQuiet}, {-16, llQuiet},  {-8, llQuiet},
                                             {-7, llPanic},   {7, llPanic},    {8, llFatal},
                                             {30, llWarning}, {47, llVerbose}, {100, llDebug}};
  for (auto [n, level] : cases) EXPECT_EQ(FromLibraryLevel(n), level) << n;
}

TEST_F(LoggerTest, SetLogLevelByNameTakesNamesAndNumbers) {
  const std::pair<const char*, TLogLevel> cases[] = {
      {"Warning", llWarning}, {"QUIET", llQuiet}, {"debug", llDebug},    {"30", llWarning},
      {"-100", llQuiet},      {"100", llDebug},   {"verbose", llVerbose}};
  for (auto [text, level] : cases) {
    logger.SetLogLevelByName(text);
    EXPECT_EQ(logger.LogLevel(), level) << text;
  }
  // Unknown names and numbers with trailing text both throw, and the last accepted level,
  // llVerbose, stays.
  EXPECT_THROW(logger.SetLogLevelByName("loud"), std::invalid_argument);
  EXPECT_THROW(logger.SetLogLevelByName("12abc"), std::invalid_argument);
  EXPECT_EQ(logger.LogLevel(), llVerbose) << "a refused name changes nothing";
}

TEST(LoggerInstanceTest, ASecondLoggerIsRefused) {
  TFFLogger& first = GetLogger();
  try {
    // The constructor itself throws once an instance exists, so the object GetLogger returns stays
    // the only one.
    TFFLogger second;
    FAIL() << "a second logger was created";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Allow creating only one instance of TFFLogger.");
  }
  EXPECT_EQ(&GetLogger(), &first);
}

// A thread labelled with its task names it in the prefix of library lines; the label is the
// thread's own.
TEST_F(LoggerTest, ALabelledThreadNamesItsTask) {
  // Any object whose first member is an AVClass pointer is enough for the logger's prefix.
  struct {
    const AVClass* Class = &mpeg4Class;
  } object;
  logger.SetTriggerEventInMainThread(false);
  std::thread([&] {
    // Sets the label only for this thread; the main thread's label stays empty, as the check after
    // the join shows.
    SetThreadLogLabel("task 1");
    FromLibrary(&object, AV_LOG_ERROR, "%s\n", "labelled");
  }).join();
  // Logged after the join, so this is the second event, and it carries the address form.
  FromLibrary(&object, AV_LOG_ERROR, "%s\n", "plain");
  logger.SetTriggerEventInMainThread(true);
  EXPECT_EQ(ThreadLogLabel(), "");
  const auto got = Events();
  ASSERT_EQ(got.size(), 2u);
  // rfind at position 0 tests for a prefix: a labelled thread's prefix has its label where the
  // address would be, and the bracket closes before the text.
  EXPECT_EQ(got[0].msg.rfind("[mpeg4 @ task 1 ", 0), 0u) << got[0].msg;
  EXPECT_NE(got[0].msg.find("]labelled"), std::string::npos) << got[0].msg;
  EXPECT_EQ(got[1].msg.rfind("[mpeg4 @ 0", 0), 0u) << got[1].msg;
}

TEST_F(LoggerTest, ARealLibraryErrorArrivesWithItsContextPrefix) {
  test::LoadEncoderLibraries();
  logger.SetLogLevel(llError);
  AVFormatContext* ctx = nullptr;
  // A file cut short makes the mov demuxer fail and log, and the failed open leaves ctx null.
  EXPECT_LT(LibraryOpenInput(&ctx, test::MediaPath("truncated.mp4"), nullptr, nullptr), 0);
  EXPECT_EQ(ctx, nullptr);
  bool found = false;
  // The line must start with the demuxer's class name, which lists the formats it handles.
  for (const Event& e : Events())
    if (e.msg.rfind("[mov,mp4,m4a,3gp,3g2,mj2 @ ", 0) == 0 &&
        e.msg.find("moov atom not found") != std::string::npos)
      found = true;
  // On failure, shows the last delivered line, if any.
  EXPECT_TRUE(found) << (Events().empty() ? "no events" : Events().back().msg);
}

}  // namespace
}  // namespace qv
