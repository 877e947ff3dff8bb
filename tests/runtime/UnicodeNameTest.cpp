/*
 * Checks how file names reach the libraries. ToLibraryFileName leaves a name unchanged when the
 * current locale can hold it or when it starts with a library protocol, and otherwise prefixes
 * unicode:utf8:, which FromLibraryFileName strips again. Wrapped names are then opened, demuxed
 * and muxed through the library wrappers against real files. LocaleScope holds each test to one
 * locale, since whether a name needs wrapping depends on it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "runtime/LibraryEntries.h"
#include "runtime/LibraryIO.h"
#include "runtime/UnicodeProtocol.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

// Runs each test under one locale and restores the previous one.
class LocaleScope {
 public:
  // setlocale's returned string may be overwritten by a later call, so the previous locale is
  // copied before the new one is set.
  explicit LocaleScope(const char* locale) : saved_(std::setlocale(LC_ALL, nullptr)) {
    EXPECT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
  }
  ~LocaleScope() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

const std::string kChineseName = "/tmp/视频/剪辑 一.mp4";

TEST(UnicodeNameTest, UnderAnAsciiLocaleANonAsciiNameIsWrappedAndRoundTrips) {
  LocaleScope c("C");
  EXPECT_TRUE(NeedsUnicodeName(kChineseName));
  // Under the C locale this name cannot be held, so it gets the prefix.
  const std::string wrapped = ToLibraryFileName(kChineseName);
  EXPECT_EQ(wrapped, "unicode:utf8:" + kChineseName);
  EXPECT_EQ(FromLibraryFileName(wrapped), kChineseName);
  // A name already wrapped is never wrapped again.
  EXPECT_EQ(ToLibraryFileName(wrapped), wrapped);
}

TEST(UnicodeNameTest, NamesTheLocaleCanHoldPassUnchanged) {
  {
    LocaleScope utf8("C.UTF-8");
    // A UTF-8 locale holds the name as it is, so no prefix is added.
    EXPECT_FALSE(NeedsUnicodeName(kChineseName));
    EXPECT_EQ(ToLibraryFileName(kChineseName), kChineseName);
  }
  LocaleScope c("C");
  EXPECT_EQ(ToLibraryFileName("/tmp/plain name.avi"), "/tmp/plain name.avi");
  EXPECT_EQ(FromLibraryFileName("/tmp/plain name.avi"), "/tmp/plain name.avi");
}

TEST(UnicodeNameTest, LibraryProtocolsAreLeftAlone) {
  LocaleScope c("C");
  // http and udp names stay as they are even with non-ASCII text in them.
  EXPECT_EQ(ToLibraryFileName("http://example.invalid/视频.flv"),
            "http://example.invalid/视频.flv");
  EXPECT_EQ(ToLibraryFileName("udp://127.0.0.1:1234?名"), "udp://127.0.0.1:1234?名");
  // Only the text before the first colon names a protocol.
  EXPECT_TRUE(NeedsUnicodeName("/视频/http:x"));
}

TEST(UnicodeNameTest, ThePrefixAloneIsAPlainName) {
  // The prefix is stripped only when a name follows it, and no locale is involved.
  EXPECT_EQ(FromLibraryFileName("unicode:utf8:"), "unicode:utf8:");
  EXPECT_EQ(FromLibraryFileName("unicode:utf8:a"), "a");
}

TEST(UnicodeNameTest, ANameThatWouldReachTheLimitIsRefusedNotCut) {
  LocaleScope c("C");
  // 2047 characters is the longest name accepted: 1 + 2046 fits, and one more yields the empty
  // string instead of a cut name.
  const std::string justFits = "/" + std::string(2047 - 1, 'a');
  EXPECT_EQ(ToLibraryFileName(justFits), justFits);
  EXPECT_EQ(ToLibraryFileName(justFits + "a"), "");
  // The prefix has 13 bytes and 视 has 3 in UTF-8, so 1 + 2030 + 3 = 2034 bytes grow to 2047 when
  // wrapped; one more byte would make 2048.
  const std::string chinese = "/" + std::string(2047 - 13 - 1 - 3, 'a') + "视";  // 2047 wrapped
  EXPECT_EQ(ToLibraryFileName(chinese).size(), 2047u);
  EXPECT_EQ(ToLibraryFileName(chinese + "a"), "");
  AVFormatContext* ctx = nullptr;
  // The empty string from a refused name makes the open fail with ENAMETOOLONG rather than open
  // some other file.
  EXPECT_EQ(LibraryOpenInput(&ctx, ToLibraryFileName(chinese + "a"), nullptr, nullptr),
            AVERROR(ENAMETOOLONG));
}

class UnicodeIOTest : public ::testing::Test {
 protected:
  void SetUp() override { test::LoadEncoderLibraries(); }
  // As a member it sets the C locale before SetUp and restores the old one after TearDown.
  LocaleScope c{"C"};
};

TEST_F(UnicodeIOTest, AFixtureUnderAChineseNameIsDemuxed) {
  const std::string name = test::ScratchDir() + "/视频 剪辑.mp4";
  // The copy keeps the fixture's content under a name the C locale cannot hold.
  fs::copy_file(test::MediaPath("clip.mp4"), name);
  const std::string libraryName = ToLibraryFileName(name);
  ASSERT_EQ(libraryName.rfind("unicode:utf8:", 0), 0u);

  AVFormatContext* ctx = nullptr;
  ASSERT_EQ(LibraryOpenInput(&ctx, libraryName, nullptr, nullptr), 0);
  ASSERT_GE(lib::avformat_find_stream_info(ctx, nullptr), 0);
  EXPECT_EQ(ctx->nb_streams, 2u);
  // duration is in AV_TIME_BASE units, so dividing gives seconds.
  EXPECT_NEAR(ctx->duration / double(AV_TIME_BASE), 3.0, 0.1);
  int packets = 0;
  AVPacket* pkt = lib::av_packet_alloc();
  while (lib::av_read_frame(ctx, pkt) >= 0) {
    ++packets;
    lib::av_packet_unref(pkt);
  }
  lib::av_packet_free(&pkt);
  EXPECT_GT(packets, 75);
  // Closing resets the pointer to null.
  LibraryCloseInput(&ctx);
  EXPECT_EQ(ctx, nullptr);
}

TEST_F(UnicodeIOTest, AMissingChineseNameFailsWithNoSuchFile) {
  AVFormatContext* ctx = nullptr;
  // The missing file's error code comes back through the wrapped name unchanged.
  EXPECT_EQ(LibraryOpenInput(&ctx, ToLibraryFileName("/nonexistent/没有.mp4"), nullptr, nullptr),
            AVERROR(ENOENT));
  EXPECT_EQ(ctx, nullptr);
}

TEST_F(UnicodeIOTest, AFileMuxedToAChineseNameReadsBack) {
  const std::string out = test::ScratchDir() + "/输出.mkv";
  // The file starts at a million bytes, so a smaller size afterwards shows the muxer replaced the
  // old content rather than writing into it.
  std::ofstream(out) << std::string(1000000, 'z');  // writing truncates what was there

  AVFormatContext* in = nullptr;
  ASSERT_EQ(LibraryOpenInput(&in, test::MediaPath("tone.wav"), nullptr, nullptr), 0);
  ASSERT_GE(lib::avformat_find_stream_info(in, nullptr), 0);
  AVFormatContext* oc = nullptr;
  ASSERT_GE(lib::avformat_alloc_output_context2(&oc, nullptr, "matroska", nullptr), 0);
  AVStream* st = lib::avformat_new_stream(oc, nullptr);
  ASSERT_NE(st, nullptr);
  ASSERT_GE(lib::avcodec_parameters_copy(st->codecpar, in->streams[0]->codecpar), 0);
  st->time_base = in->streams[0]->time_base;
  // The muxer writes through an I/O context opened by the wrapper on the wrapped name, and
  // LibraryCloseIO closes it before the context is freed.
  ASSERT_EQ(LibraryOpenIO(&oc->pb, ToLibraryFileName(out), AVIO_FLAG_WRITE, nullptr, nullptr), 0);
  ASSERT_GE(lib::avformat_write_header(oc, nullptr), 0);
  AVPacket* pkt = lib::av_packet_alloc();
  while (lib::av_read_frame(in, pkt) >= 0) {
    // Packets are converted from the input stream's time base to the output's before writing.
    lib::av_packet_rescale_ts(pkt, in->streams[0]->time_base, st->time_base);
    pkt->stream_index = 0;
    ASSERT_GE(lib::av_interleaved_write_frame(oc, pkt), 0);
  }
  lib::av_packet_free(&pkt);
  ASSERT_GE(lib::av_write_trailer(oc), 0);
  EXPECT_EQ(LibraryCloseIO(&oc->pb), 0);
  lib::avformat_free_context(oc);
  LibraryCloseInput(&in);

  EXPECT_LT(fs::file_size(out), 1000000u);
  // ffprobe, given the UTF-8 name directly through the shell, checks the content without going
  // through the wrappers.
  EXPECT_EQ(test::ProbeEntry(out, "stream=codec_name"), "pcm_s16le");
  EXPECT_NEAR(std::stod(test::ProbeEntry(out, "format=duration")), 3.0, 0.05);
  AVFormatContext* back = nullptr;
  ASSERT_EQ(LibraryOpenInput(&back, ToLibraryFileName(out), nullptr, nullptr), 0);
  ASSERT_GE(lib::avformat_find_stream_info(back, nullptr), 0);
  EXPECT_STREQ(back->iformat->name, "matroska,webm");
  LibraryCloseInput(&back);
}

}  // namespace
}  // namespace qv
