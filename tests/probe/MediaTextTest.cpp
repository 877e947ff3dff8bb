// The probe's texts that need no media file: sizes, durations, metadata keys and blocks,
// open errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>

#include "TestSupport.h"
#include "probe/MediaText.h"
#include "probe/MetadataText.h"
#include "runtime/LibraryEntries.h"
#include "runtime/LibraryPtr.h"
#include "runtime/OpenErrorText.h"

namespace qv {
namespace {

// A value equal to a power of 1024 stays in the smaller unit, and one byte more moves it up. For
// example, 1048576 shows as 1024.00 KB and 1048577 as 1.00 MB. Zero and negative sizes stay in
// Byte. 5905580032 is 5.5 × 1073741824, which gives 5.50 GB and needs the 64-bit parameter.
TEST(MediaTextTest, FormatFileSizeSwitchesUnitAboveEachPowerOf1024) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {-1, "-1 Byte"},
      {0, "0 Byte"},
      {1024, "1024 Byte"},
      {1025, "1.00 KB"},
      {1048576, "1024.00 KB"},
      {1048577, "1.00 MB"},
      {1073741824, "1024.00 MB"},
      {1073741825, "1.00 GB"},
      {5905580032, "5.50 GB"},  // beyond 32 bits
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFileSize(c.bytes), c.text) << c.bytes;
}

// INT64_MIN is the no-value timestamp and prints "N/A". Parts of a millisecond are cut, not
// rounded, so 999 µs gives .000. Hours are not wrapped at 24: 360000000000 µs is 100 h. As a
// trace, 3723004000 µs is 3723 s and 4 ms, which is 01:02:03.004.
TEST(MediaTextTest, DurationTextOfMicroseconds) {
  const struct {
    std::int64_t us;
    const char* text;
  } cases[] = {
      {INT64_MIN, "N/A"},
      {0, "00:00:00.000"},
      {999, "00:00:00.000"},
      {1000, "00:00:00.001"},
      {62500000, "00:01:02.500"},
      {3723004000, "01:02:03.004"},
      {360000000000, "100:00:00.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.us), c.text) << c.us;
}

// Three- and four-letter frame ids map to the same name, such as TAL and TALB. Any key not matched
// exactly comes back unchanged, including the empty key.
TEST(MediaTextTest, DisplayKeyNamesId3FramesExactlyAndKeepsOtherKeys) {
  const struct {
    const char* key;
    const char* shown;
  } cases[] = {
      {"TALB", "album"},
      {"TAL", "album"},
      {"TCOM", "composer"},
      {"TCON", "genre"},
      {"TCO", "genre"},
      {"TCOP", "copyright"},
      {"TDRL", "date"},
      {"TENC", "encoder"},
      {"TEN", "encoder"},
      {"TIT2", "title"},
      {"TT2", "title"},
      {"TLAN", "language"},
      {"TPE1", "artist"},
      {"TP1", "artist"},
      {"TPOS", "disc"},
      {"TPUB", "publisher"},
      {"TRCK", "track"},
      {"TRK", "track"},
      {"TSOA", "albumsort"},
      {"TSOP", "authorsort"},
      {"TSOT", "titlesort"},
      {"TYER", "year"},
      // Exact comparison: case and extra characters matter.
      {"tit2", "tit2"},
      {"TIT2 ", "TIT2 "},
      {"title", "title"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayKey(c.key), c.shown) << c.key;
}

using Dict = DictionaryPtr;

Dict MakeDict(std::initializer_list<std::pair<const char*, const char*>> entries) {
  AVDictionary* d = nullptr;
  for (const auto& [k, v] : entries) EXPECT_GE(lib::av_dict_set(&d, k, v, 0), 0);
  return Dict(d);
}

TEST(MediaTextTest, MetadataBlockListsEntriesInOrderWithoutLanguage) {
  test::LoadEncoderLibraries();
  // A null dictionary gives no text at all, and neither does one whose only key is "language":
  // there is not even a "Metadata:" header. The indent argument goes before the header, and
  // entries get two more spaces. Keys are padded to 16 columns: "title" plus 11 spaces.
  EXPECT_EQ(MetadataBlockText(nullptr, ""), "");
  EXPECT_EQ(MetadataBlockText(MakeDict({{"language", "chi"}}).get(), "  "), "");
  EXPECT_EQ(MetadataBlockText(MakeDict({{"TIT2", "Song"}}).get(), ""),
            "Metadata:\r\n  title           : Song\r\n");
  EXPECT_EQ(MetadataBlockText(
                MakeDict({{"language", "eng"}, {"encoder", "x"}, {"TPE1", "Someone"}}).get(), "  "),
            "  Metadata:\r\n    encoder         : x\r\n    artist          : Someone\r\n");
  // A key longer than the column is not cut.
  EXPECT_EQ(MetadataBlockText(MakeDict({{"compatible_brands", "isom"}}).get(), ""),
            "Metadata:\r\n  compatible_brands: isom\r\n");
}

// Some codes share a text: EINVAL and INVALIDDATA share one, and so do ENOSYS and PATCHWELCOME. A
// code with no entry of its own falls back to the system's or the library's wording, or to "Error
// number N occurred" when it is not known.
TEST(MediaTextTest, OpenErrorTexts) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {AVERROR(ENOENT), "No such file or directory"},
      {AVERROR(EIO), "I/O error"},
      {AVERROR(ENOMEM), "Not enough memory"},
      {AVERROR(EINVAL), "Invalid data found when processing input"},
      {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
      {AVERROR_EOF, "End of file"},
      {AVERROR(EDOM), "Number syntax expected in filename"},
      {AVERROR_DEMUXER_NOT_FOUND, "Unknown format"},
      {AVERROR_PROTOCOL_NOT_FOUND, "Unsupported network protocol"},
      {AVERROR(ENOSYS), "Not yet implemented in FFmpeg"},
      {AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg"},
      // Any other code in the library's or the system's words.
      {AVERROR(EACCES), "Permission denied"},
      {AVERROR(ENOSPC), "No space left on device"},
      {AVERROR(EROFS), "Read-only file system"},
      {-123456789, "Error number -123456789 occurred"},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenErrorText(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace qv
