// The output-type catalogue against its table, and the file-name rule of its outputs.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/model/OutputCatalogue.h"

namespace qv::app {
namespace {

// One expected catalogue entry; Special holds the text SpecialText gives for the type's
// OutputSpecial.
struct CatalogueRow {
  int Index;
  int Position;
  const char* Caption;
  const char* FileExt;
  const char* ExtTag;
  const char* Special;
};

// clang-format off
const CatalogueRow kExpected[] = {
    {500, 1, "ASF视频格式(移动播放设备)", ".asf", ".asf", ""},
    {501, 2, "电脑常用ASF视频格式", ".asf", ".asf", ""},
    {502, 3, "HD高清晰ASF视频格式", ".asf", ".asf", ""},
    {503, 4, "手机ASF视频格式", ".asf", ".asf", ""},
    {504, 5, "XboX360 ASF视频格式", ".asf", ".asf", ""},
    {505, 6, "电脑常用WMV视频格式", ".wmv", ".wmv", ""},
    {506, 7, "XboX360 WMV视频格式", ".wmv", ".wmv", ""},
    {507, 8, "HD高清晰WMV视频格式", ".wmv", ".wmv", ""},
    {508, 9, "手机WMV视频格式", ".wmv", ".wmv", ""},
    {509, 10, "iPhone视频格式", ".mp4", ".ipod.mp4", ""},
    {510, 11, "MP4视频格式", ".mp4", ".mp4", ""},
    {511, 12, "HD高清MPEG-2视频格式", ".mpg", ".mpg", ""},
    {512, 13, "HD高清AVI视频格式", ".avi", ".avi", ""},
    {513, 14, "AVI视频格式(XviD编码)", ".avi", ".avi", ""},
    {514, 15, "HD高清MKV视频格式", ".mkv", ".mkv", ""},
    {515, 16, "Flash动画视频格式", ".swf", ".swf", ""},
    {516, 17, "FLV视频格式", ".flv", ".flv", ""},
    {517, 18, "HD高清DVD视频格式", ".mpg", ".mpg", "target dvd"},
    {518, 19, "MPEG-4视频格式", ".mp4", ".mp4", ""},
    {519, 20, "MP4/MP5视频格式", ".mp4", ".mp4", ""},
    {520, 21, "iPad视频格式", ".mp4", ".psp.mp4", ""},
    {521, 22, "iPhone高清视频格式", ".mp4", ".ipod.mp4", ""},
    {522, 23, "iPod视频格式", ".mp4", ".ipod.mp4", ""},
    {523, 24, "PSP视频格式", ".mp4", ".psp.mp4", ""},
    {524, 25, "MOV高清视频格式", ".mov", ".mov", "container mov"},
    {525, 26, "MP3音频格式", ".mp3", ".mp3", "audio only"},
    {526, 27, "WMA音频格式", ".wma", ".wma", "audio only"},
    {527, 28, "WAVE/CD音频格式", ".wav", ".wav", "audio only"},
    {100, 1, "智能手机视频格式", ".avi", ".avi", ""},
    {101, 2, "H.264编码手机视频格式", ".avi", ".avi", ""},
    {102, 3, "安卓MP4手机视频格式", ".mp4", ".mp4", ""},
    {103, 4, "手机AVI视频格式", ".avi", ".avi", ""},
    {104, 5, "智能手机常用视频格式", ".mp4", ".mp4", ""},
    {105, 6, "HD高清手机视频格式", ".mp4", ".mp4", ""},
    {106, 7, "手机MOV视频格式", ".mov", ".mov", "container mov"},
    {107, 8, "手机MKV视频格式", ".mkv", ".mkv", ""},
    {108, 9, "平板电脑H.264视频格式", ".avi", ".avi", ""},
    {109, 10, "平板电脑MPEG-4视频格式", ".mp4", ".mp4", ""},
    {110, 11, "平板AVI视频格式", ".avi", ".avi", ""},
    {111, 12, "平板电脑常用MP4视频", ".mp4", ".mp4", ""},
    {112, 13, "其他设备MP4视频格式", ".mp4", ".mp4", ""},
    {113, 14, "高清电视H.264视频格式", ".mp4", ".mp4", ""},
    {114, 15, "智能电视AVI视频格式", ".avi", ".avi", ""},
    {115, 16, "4K高清智能电视视频格式", ".avi", ".avi", ""},
    {116, 17, "智能电视MP4视频格式", ".mp4", ".mp4", ""},
    {117, 18, "FHD全高清视频格式", ".mkv", ".mkv", ""},
    {118, 19, "网络机顶盒MP4视频格式", ".mp4", ".mp4", ""},
    {119, 20, "网络机顶盒AVI视频格式", ".avi", ".avi", ""},
    {1, 1, "电脑上使用的AVI/MPEG视频", ".avi", ".avi", ""},
    {2, 2, "MP4机上使用的AVI/MPEG视频", ".avi", ".avi", ""},
    {3, 3, "支持MPEG4的DVD影碟机使用的AVI/MPEG视频", ".avi", ".avi", ""},
    {4, 4, "Sony(索尼) PSP MP4视频", ".mp4", ".psp.mp4", ""},
    {5, 5, "Sony(索尼) PS3 MP4视频", ".mp4", ".psp.mp4", ""},
    {6, 6, "Apple(苹果) ipod video MP4视频", ".mp4", ".ipod.mp4", ""},
    {7, 7, "Apple(苹果) iPod Touch/Classic/Nano MP4视频", ".mp4", ".ipod.mp4", ""},
    {8, 8, "Apple(苹果) iPhone MP4视频", ".mp4", ".ipod.mp4", ""},
    {9, 9, "Apple(苹果) TV MP4视频", ".mp4", ".ipod.mp4", ""},
    {10, 10, "SONY(索尼)M70/U50系列普通MPEG4视频", ".mp4", ".mp4", ""},
    {11, 11, "SONY(索尼)A800/M70/U50系列高清MPEG4视频", ".mp4", ".mp4", ""},
    {12, 12, "电脑上使用的MP4视频", ".mp4", ".mp4", ""},
    {13, 13, "SWF视频格式(Flash视频文件)", ".swf", ".swf", ""},
    {14, 14, "FLV视频格式(视频网站专用的FLV文件)(如土豆网)", ".flv", ".flv", ""},
    {15, 15, "RM/RMVB视频格式", ".rm", ".rm", ""},
    {16, 16, "MKV网络视频格式", ".mkv", ".mkv", ""},
    {17, 17, "MOV视频格式", ".mov", ".mov", "container mov"},
    {18, 18, "MPEG/MPG视频格式", ".mpg", ".mpg", ""},
    {19, 19, "DVD影碟视频格式", ".mpg", ".mpg", "target dvd"},
    {20, 20, "SVCD影碟视频格式", ".mpg", ".mpg", "target svcd"},
    {21, 21, "VCD影碟视频格式", ".mpg", ".mpg", "target vcd"},
    {22, 22, "WMV微软视频格式", ".wmv", ".wmv", ""},
    {23, 23, "ASF视频格式", ".asf", ".asf", ""},
    {24, 24, "Motion Jpeg(MJpeg)视频格式", ".avi", ".avi", ""},
    {200, 1, "MP3音频格式", ".mp3", ".mp3", "audio only"},
    {201, 2, "WMA音频格式", ".wma", ".wma", "audio only"},
    {202, 3, "CD/WAV音频格式", ".wav", ".wav", "audio only"},
    {203, 4, "AAC音频格式", ".m4a", ".m4a", "audio only"},
    {204, 5, "AC3音频格式", ".ac3", ".ac3", "audio only"},
    {205, 6, "OGG音频格式", ".ogg", ".ogg", "audio only"},
    {206, 7, "MP2音频格式", ".mp2", ".mp2", "audio only"},
    {207, 8, "FLAC音频格式", ".flac", ".flac", "audio only"},
    {208, 9, "RM音频格式", ".rm", ".rm", "audio only"},
    {209, 10, "AMR（手机）音频格式", ".amr", ".amr", "audio only"},
};
// clang-format on

std::string SpecialText(OutputSpecial special) {
  // Turns the enum into the table's text so a row compares with plain strings.
  switch (special) {
    case OutputSpecial::None:
      return "";
    case OutputSpecial::TargetDvd:
      return "target dvd";
    case OutputSpecial::TargetSvcd:
      return "target svcd";
    case OutputSpecial::TargetVcd:
      return "target vcd";
    case OutputSpecial::ContainerMov:
      return "container mov";
    case OutputSpecial::AudioOnly:
      return "audio only";
  }
  // Reached only for a value no case names, which then fails every row comparison.
  return "?";
}

TEST(OutputCatalogue, EveryRowMatchesTheTable) {
  // Checked first because the loop only looks up indexes listed in kExpected; an extra type in the
  // catalogue would otherwise pass unnoticed.
  ASSERT_EQ(OutputTypes().size(), std::size(kExpected));
  for (const auto& row : kExpected) {
    // Adds the row's index to every failure reported in this iteration.
    SCOPED_TRACE(row.Index);
    const OutputType* type = FindOutputType(row.Index);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Position, row.Position);
    EXPECT_EQ(type->Caption, row.Caption);
    EXPECT_EQ(type->FileExt, row.FileExt);
    EXPECT_EQ(type->ExtTag, row.ExtTag);
    EXPECT_EQ(SpecialText(type->Special), row.Special);
  }
}

// Each page's items run from its base without gaps, and the pages together cover every type
// exactly once.
TEST(OutputCatalogue, PagesHoldContiguousRangesFromTheirBase) {
  struct Page {
    int Tab, Base, Count;
    const char* Caption;
  };
  const Page expected[] = {{0, 500, 28, "ASF WMV及常用视频格式"},
                           {1, 100, 20, "智能设备常用视频格式"},
                           {2, 1, 24, "更多电脑常用视频格式"},
                           {3, 200, 10, "更多音频格式"}};
  // Stops the test before OutputPages()[i] could index past a shorter list.
  ASSERT_EQ(OutputPages().size(), 4u);
  std::set<int> seen;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& page = OutputPages()[i];
    EXPECT_EQ(page.Tab, expected[i].Tab);
    EXPECT_EQ(page.Base, expected[i].Base);
    EXPECT_EQ(page.Count, expected[i].Count);
    EXPECT_EQ(page.Caption, expected[i].Caption);
    for (int item = 0; item < page.Count; ++item) {
      // item is zero-based while Position is one-based, hence item + 1 below.
      const int index = OutputTypeIndexAt(page.Tab, item);
      EXPECT_EQ(index, page.Base + item);
      const OutputType* type = FindOutputType(index);
      ASSERT_NE(type, nullptr) << index;
      EXPECT_EQ(type->Tab, page.Tab);
      EXPECT_EQ(type->Position, item + 1);
      seen.insert(index);
    }
    // Nothing selected gives base - 1 and the item after the last is no type either.
    EXPECT_EQ(FindOutputType(OutputTypeIndexAt(page.Tab, -1)), nullptr);
    EXPECT_EQ(FindOutputType(page.Base + page.Count), nullptr);
  }
  // 28 + 20 + 24 + 10 = 82: with every seen index a real type, the pages neither overlap nor leave
  // any type out.
  EXPECT_EQ(seen.size(), 82u);
  // The gaps just outside each page's range (25 after 1..24, 99 before 100, 120, 199, 210, 499,
  // 528) and negative indexes name no type.
  for (const int index : {kNoOutputType, -1, 25, 99, 120, 199, 210, 499, 528}) {
    EXPECT_EQ(FindOutputType(index), nullptr) << index;
  }
  // The initial index must be a real type: the first ASF entry of page 0.
  ASSERT_NE(FindOutputType(kInitialOutputTypeIndex), nullptr);
  EXPECT_EQ(FindOutputType(kInitialOutputTypeIndex)->Caption, "ASF视频格式(移动播放设备)");
}

TEST(OutputCatalogue, PickerPositionsGiveTheirTypes) {
  EXPECT_EQ(OutputTypeIndexAt(3, 0), 200);
  EXPECT_EQ(FindOutputType(200)->Caption, "MP3音频格式");
  // The last two items of tab 2: position 22 is index 23 (ASF) and position 23 is index 24 (Motion
  // JPEG in AVI).
  EXPECT_EQ(OutputTypeIndexAt(2, 22), 23);
  EXPECT_EQ(FindOutputType(23)->FileExt, ".asf");
  EXPECT_EQ(OutputTypeIndexAt(2, 23), 24);
  EXPECT_EQ(FindOutputType(24)->FileExt, ".avi");
  // The DVD, SVCD and VCD targets come out as their lower-case names, on any page; a type with no
  // target gives an empty string.
  EXPECT_EQ(PendingTargetOf(*FindOutputType(19)), "dvd");
  EXPECT_EQ(PendingTargetOf(*FindOutputType(20)), "svcd");
  EXPECT_EQ(PendingTargetOf(*FindOutputType(21)), "vcd");
  EXPECT_EQ(PendingTargetOf(*FindOutputType(517)), "dvd");
  EXPECT_EQ(PendingTargetOf(*FindOutputType(18)), "");
}

// Pages 0 and 3 use the item number as the picture; on page 2 items 0 to 8 do too, items 9 to 21
// are shifted by three, and the last two take 37 and 36 in reverse order.
TEST(OutputCatalogue, PictureOfEachItem) {
  EXPECT_EQ(ImageIndexOf(0, 27), 27);
  EXPECT_EQ(ImageIndexOf(3, 9), 9);
  EXPECT_EQ(ImageIndexOf(2, 0), 0);
  EXPECT_EQ(ImageIndexOf(2, 8), 8);
  EXPECT_EQ(ImageIndexOf(2, 9), 12);
  EXPECT_EQ(ImageIndexOf(2, 21), 24);
  EXPECT_EQ(ImageIndexOf(2, 22), 37);
  EXPECT_EQ(ImageIndexOf(2, 23), 36);
}

TEST(OutputCatalogue, FileNameHelpers) {
  struct Case {
    const char* Path;
    const char* Ext;
    const char* Changed;
    const char* FileName;
    const char* Extension;
  };
  // A dot in a directory is no extension, only the last extension is replaced, case is kept, and
  // the new extension text is appended as given ("_PAL.mpg").
  const Case cases[] = {
      {"/in/clip.rmvb", ".swf", "/in/clip.swf", "clip.rmvb", ".rmvb"},
      {"/in/noext", ".swf", "/in/noext.swf", "noext", ""},
      {"/in.d/noext", ".mp4", "/in.d/noext.mp4", "noext", ""},
      {"archive.tar.gz", ".avi", "archive.tar.avi", "archive.tar.gz", ".gz"},
      {"/in/视频.AVI", ".mkv", "/in/视频.mkv", "视频.AVI", ".AVI"},
      {"clip.mpg", "_PAL.mpg", "clip_PAL.mpg", "clip.mpg", ".mpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChangeFileExt(c.Path, c.Ext), c.Changed) << c.Path;
    EXPECT_EQ(ExtractFileName(c.Path), c.FileName) << c.Path;
    EXPECT_EQ(ExtractFileExt(c.Path), c.Extension) << c.Path;
  }
  // A trailing slash on the directory is not doubled.
  EXPECT_EQ(JoinPath("/out", "a.avi"), "/out/a.avi");
  EXPECT_EQ(JoinPath("/out/", "a.avi"), "/out/a.avi");
}

TEST(OutputCatalogue, OutputFileTakesTheTypesExtension) {
  EXPECT_EQ(OutputFileFor("/out", "/in/clip.rmvb", *FindOutputType(13)), "/out/clip.swf");
  // The file name takes FileExt (".mp4"), not ExtTag (".psp.mp4"), which the next line shows this
  // type has.
  EXPECT_EQ(OutputFileFor("/out", "/in/clip.rmvb", *FindOutputType(4)), "/out/clip.mp4");
  EXPECT_EQ(FindOutputType(4)->ExtTag, ".psp.mp4");
  EXPECT_EQ(FindOutputType(520)->ExtTag, ".psp.mp4");
  EXPECT_EQ(FindOutputType(9)->ExtTag, ".ipod.mp4");
  // Any input extension is replaced, here a FLAC source becoming an AMR output.
  EXPECT_EQ(OutputFileFor("/out", "/in/song.flac", *FindOutputType(209)), "/out/song.amr");
}

}  // namespace
}  // namespace qv::app
