// The value lists, the preset table and what the options dialog shows for an output type.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/model/OptionsDialogModel.h"
#include "app/model/OutputCatalogue.h"
#include "app/model/PresetTable.h"
#include "app/model/ValueLists.h"

namespace qv::app {
namespace {

// One expected value list: its name, how many entries it has, and its first and last entries. For
// a list with a single entry, First and Last are the same text.
struct ListRow {
  const char* Name;
  std::size_t Count;
  const char* First;
  const char* Last;
};

// clang-format off
const ListRow kLists[] = {
    {"VC1", 1, "ASF视频压缩器", "ASF视频压缩器"},
    {"VC2", 1, "WMV视频压缩器", "WMV视频压缩器"},
    {"VC3", 5, "MPEG4视频压缩器", "H264/AVC高清视频压缩器"},
    {"VC4", 5, "Divx 5 视频压缩器", "H264/AVC高清视频压缩器"},
    {"VC5", 1, "MPEG视频压缩器", "MPEG视频压缩器"},
    {"VC6", 7, "Divx 5 视频压缩器", "H264/AVC高清视频压缩器"},
    {"VC7", 7, "XviD 视频压缩器1", "Mjpeg 视频压缩器"},
    {"VC8", 5, "H264/AVC高清视频压缩器", "Divx 5 视频压缩器"},
    {"VC9", 1, "FLASH格式视频压缩器", "FLASH格式视频压缩器"},
    {"VC10", 1, "FLV格式视频压缩器", "FLV格式视频压缩器"},
    {"VC11", 2, "PAL_DVD视频压缩器", "NTSC_DVD视频压缩器"},
    {"VC12", 5, "MPEG4视频压缩器", "H264/AVC高清视频压缩器"},
    {"VC13", 1, "QuickTime视频压缩器", "QuickTime视频压缩器"},
    {"VC14", 1, "该格式无视频", "该格式无视频"},
    {"VC15", 6, "Divx 5 视频压缩器", "H264/AVC高清视频压缩器"},
    {"VC16", 6, "H264/AVC高清视频压缩器", "Divx 视频压缩器"},
    {"VC17", 7, "H264/AVC高清视频压缩器", "Mjpeg 视频压缩器"},
    {"VC18", 5, "MPEG4视频压缩器", "Divx 5 视频压缩器"},
    {"VC19", 2, "RM视频压缩器1", "RM视频压缩器2"},
    {"VC20", 2, "PAL_SVCD视频压缩器", "NTSC_SVCD视频压缩器"},
    {"VC21", 2, "PAL_VCD视频压缩器", "NTSC_VCD视频压缩器"},
    {"VC22", 1, "Mjpeg 视频压缩器", "Mjpeg 视频压缩器"},
    {"VB1", 8, "128 kbps(超低质量)", "2000 kbps(极高质量)"},
    {"VB2", 9, "128 kbps(超低质量)", "2000 kbps(极高质量)"},
    {"VB3", 11, "128 kbps(超低质量)", "3000 kbps(极高质量)"},
    {"VB4", 10, "128 kbps(超低质量)", "3000 kbps(极高质量)"},
    {"VB5", 11, "192 kbps (超低质量)", "3000 kbps(极高质量)"},
    {"VB6", 11, "192 kbps (超低质量)", "2000 kbps(极高质量)"},
    {"VB7", 9, "128 kbps(超低质量)", "2500 kbps(极高质量)"},
    {"VB8", 7, "216 kbps(超低质量)", "1800 kbps(很高质量)"},
    {"VB9", 9, "192 kbps (超低质量)", "2000 kbps(极高质量)"},
    {"VB10", 5, "216 kbps(超低质量)", "1500 kbps(很高质量)"},
    {"VB11", 1, "无", "无"},
    {"VB12", 13, "192 kbps (超低质量)", "3000 kbps(极高质量)"},
    {"VB13", 10, "768 kbps (高质量)", "3500 kbps(极高质量)"},
    {"VB14", 14, "192 kbps (超低质量)", "3500 kbps(极高质量)"},
    {"VB15", 13, "128 kbps(超低质量)", "4000 kbps(极高质量)"},
    {"VB16", 12, "216 kbps(超低质量)", "2500 kbps(极高质量)"},
    {"VB17", 15, "128 kbps(超低质量)", "9000 kbps(极高质量)"},
    {"FS1", 16, "保持原分辨率", "1280*720"},
    {"FS2", 25, "保持原分辨率", "2560*1600"},
    {"FS3", 3, "1280*720", "1920*1080"},
    {"FS4", 25, "保持原分辨率", "2560*1600"},
    {"FS5", 17, "保持原分辨率", "1920*1080"},
    {"FS6", 7, "128*96", "640*480"},
    {"FS7", 5, "640*480", "1280*720"},
    {"FS8", 4, "320*240 (PSP所有固件版本适用)", "720*480  (PSP 3.4或更高固件版本适用)"},
    {"FS9", 1, "无", "无"},
    {"FS10", 13, "保持原分辨率", "4096*3112"},
    {"FS11", 16, "保持原分辨率", "2560*1600"},
    {"FS12", 11, "保持原分辨率", "2560*1600"},
    {"FS13", 7, "320*240 (PSP所有固件版本适用)", "1920*1080  (高清晰HD格式)"},
    {"FR1", 12, "保持原帧速率", "30.00"},
    {"FR2", 9, "10", "30"},
    {"FR3", 11, "保持原帧速率", "30.00"},
    {"FR4", 3, "15.00", "29.97"},
    {"FR5", 1, "无", "无"},
    {"FR6", 7, "20.00", "30.00"},
    {"AC1", 2, "ASF音频编码器1", "ASF音频编码器2"},
    {"AC2", 1, "WMV音频编码器", "WMV音频编码器"},
    {"AC3", 1, "AAC音频编码器", "AAC音频编码器"},
    {"AC4", 4, "MP3音频编码器", "AC3音频编码器"},
    {"AC5", 5, "MP2音频编码器", "AC3音频编码器"},
    {"AC6", 4, "AAC音频编码器", "AC3音频编码器"},
    {"AC7", 1, "MP3音频编码器", "MP3音频编码器"},
    {"AC8", 1, "WMA音频编码器", "WMA音频编码器"},
    {"AC9", 1, "WAVE音频编码器", "WAVE音频编码器"},
    {"AC10", 2, "AAC音频编码器", "MP3音频编码器"},
    {"AC11", 1, "自动音频编码器", "自动音频编码器"},
    {"AC12", 1, "AC3音频编码器", "AC3音频编码器"},
    {"AC13", 1, "OGG音频编码器", "OGG音频编码器"},
    {"AC14", 1, "MP2音频编码器", "MP2音频编码器"},
    {"AC15", 1, "Flac音频编码器", "Flac音频编码器"},
    {"AC16", 1, "RM音频编码器", "RM音频编码器"},
    {"AC17", 1, "AMR音频编码器", "AMR音频编码器"},
    {"AB1", 17, "16", "320"},
    {"AB2", 3, "64", "128"},
    {"AB3", 9, "64", "320"},
    {"AB4", 1, "自动音频比特率", "自动音频比特率"},
    {"AB5", 8, "4.75", "12.2"},
    {"AR1", 4, "11025", "48000"},
    {"AR2", 4, "24000", "48000"},
    {"AR3", 6, "11025", "48000"},
    {"AR4", 5, "11025", "48000"},
    {"AR5", 3, "11025", "44100"},
    {"AR6", 1, "24000", "24000"},
    {"AR7", 2, "44100", "48000"},
    {"AR8", 1, "自动音频采样率", "自动音频采样率"},
    {"AR9", 1, "8000", "8000"},
    {"AS1", 2, "普通视频4:3模式", "宽屏视频16:9模式"},
    {"AS2", 1, "无", "无"},
    {"VOL1", 28, "无声音", "音量增加7倍"},
    {"CH1", 2, "立体声", "单声道"},
    {"CH2", 1, "单声道", "单声道"},
    {"FS14", 4, "128*96", "704*576"},
    {"FS15", 11, "112*96", "320*240"},
};

// One expected preset. Index is the output-type index. Each cell gives a default position that is
// 1-based, and EveryIndexMatchesTheTable checks it against 1 and the list's size.
struct PresetRow {
  int Index;
  const char* Lists;  // VC VB FS FR AC AB AR AS CH as "list/position"
};

// The indexes are not contiguous: 1–24, 100–119, 200–209 and 500–527. EveryIndexMatchesTheTable
// first asserts that FormatPresets() has exactly as many entries as this table, so any preset
// added to the model also needs a row here.
const PresetRow kPresets[] = {
    {500, "VC1/1 VB1/3 FS1/4 FR1/10 AC1/1 AB1/11 AR1/4 AS1/1 CH1/1"},
    {501, "VC1/1 VB2/5 FS1/1 FR1/10 AC1/1 AB1/11 AR1/4 AS1/1 CH1/1"},
    {502, "VC1/1 VB3/6 FS2/4 FR1/10 AC1/1 AB1/11 AR1/4 AS1/1 CH1/1"},
    {503, "VC1/1 VB1/3 FS1/4 FR1/10 AC1/1 AB1/11 AR1/4 AS1/1 CH1/1"},
    {504, "VC1/1 VB4/6 FS3/1 FR1/12 AC1/1 AB1/11 AR1/4 AS1/2 CH1/1"},
    {505, "VC2/1 VB2/5 FS1/1 FR1/10 AC2/1 AB1/11 AR1/4 AS1/1 CH1/1"},
    {506, "VC2/1 VB1/6 FS3/1 FR1/12 AC2/1 AB1/11 AR1/4 AS1/1 CH1/1"},
    {507, "VC2/1 VB4/6 FS2/17 FR1/11 AC2/1 AB1/11 AR1/4 AS1/1 CH1/1"},
    {508, "VC2/1 VB1/3 FS1/4 FR1/10 AC2/1 AB1/11 AR1/4 AS1/1 CH1/1"},
    {509, "VC3/1 VB5/5 FS4/12 FR2/7 AC3/1 AB2/3 AR2/4 AS1/1 CH1/1"},
    {510, "VC4/5 VB6/6 FS5/11 FR2/7 AC4/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {511, "VC5/1 VB7/5 FS2/17 FR3/10 AC5/1 AB1/11 AR4/4 AS1/1 CH1/1"},
    {512, "VC6/1 VB7/6 FS2/17 FR1/10 AC4/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {513, "VC7/1 VB1/4 FS1/11 FR1/10 AC4/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {514, "VC8/1 VB7/6 FS2/17 FR1/11 AC4/1 AB1/11 AR5/2 AS1/1 CH1/1"},
    {515, "VC9/1 VB1/3 FS1/4 FR1/10 AC4/1 AB1/11 AR5/2 AS1/1 CH1/1"},
    {516, "VC10/1 VB1/3 FS1/4 FR1/10 AC4/1 AB1/11 AR5/2 AS1/1 CH1/1"},
    {517, "VC11/1 VB1/4 FS1/14 FR1/10 AC4/1 AB1/11 AR4/4 AS1/1 CH1/1"},
    {518, "VC4/5 VB6/8 FS5/16 FR2/7 AC4/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {519, "VC4/1 VB6/4 FS6/4 FR2/7 AC4/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {520, "VC12/1 VB8/5 FS7/3 FR4/3 AC3/1 AB2/3 AR6/1 AS1/1 CH1/1"},
    {521, "VC3/1 VB5/7 FS4/17 FR2/8 AC3/1 AB2/3 AR2/4 AS1/1 CH1/1"},
    {522, "VC3/1 VB9/3 FS6/4 FR2/7 AC3/1 AB2/3 AR2/4 AS1/1 CH1/1"},
    {523, "VC12/1 VB10/3 FS8/1 FR4/3 AC3/1 AB2/3 AR6/1 AS1/1 CH1/1"},
    {524, "VC13/1 VB4/5 FS2/17 FR1/12 AC6/1 AB1/11 AR1/2 AS1/1 CH1/1"},
    {525, "VC14/1 VB11/1 FS9/1 FR5/1 AC7/1 AB1/11 AR1/4 AS2/1 CH1/1"},
    {526, "VC14/1 VB11/1 FS9/1 FR5/1 AC8/1 AB1/11 AR1/4 AS2/1 CH1/1"},
    {527, "VC14/1 VB11/1 FS9/1 FR5/1 AC9/1 AB1/11 AR1/4 AS2/1 CH1/1"},
    {100, "VC15/1 VB3/5 FS2/1 FR1/10 AC6/1 AB1/11 AR3/5 AS1/2 CH1/1"},
    {101, "VC16/1 VB3/7 FS2/1 FR1/1 AC6/1 AB1/14 AR3/6 AS1/2 CH1/1"},
    {102, "VC4/2 VB12/7 FS2/12 FR2/7 AC4/1 AB1/11 AR3/5 AS1/2 CH1/1"},
    {103, "VC15/2 VB3/6 FS2/1 FR1/10 AC4/1 AB1/11 AR3/5 AS1/2 CH1/1"},
    {104, "VC4/2 VB12/8 FS2/16 FR2/7 AC4/3 AB1/11 AR3/5 AS1/2 CH1/1"},
    {105, "VC4/2 VB13/6 FS2/21 FR2/8 AC4/1 AB1/11 AR3/5 AS1/2 CH1/1"},
    {106, "VC13/1 VB3/5 FS2/1 FR1/1 AC10/1 AB1/11 AR1/2 AS1/2 CH1/1"},
    {107, "VC3/1 VB4/5 FS2/1 FR1/1 AC4/3 AB1/11 AR5/2 AS1/2 CH1/1"},
    {108, "VC16/1 VB3/7 FS2/1 FR1/1 AC4/3 AB1/11 AR3/5 AS1/2 CH1/1"},
    {109, "VC4/2 VB12/8 FS2/1 FR2/7 AC4/1 AB1/11 AR3/5 AS1/2 CH1/1"},
    {110, "VC16/4 VB3/8 FS2/18 FR1/12 AC4/1 AB1/11 AR3/5 AS1/2 CH1/1"},
    {111, "VC4/5 VB12/8 FS2/16 FR2/7 AC6/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {112, "VC4/2 VB12/8 FS2/16 FR2/7 AC4/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {113, "VC4/5 VB14/10 FS2/21 FR2/9 AC6/1 AB1/11 AR3/5 AS1/2 CH1/1"},
    {114, "VC16/2 VB3/7 FS2/21 FR1/11 AC6/1 AB1/11 AR3/5 AS1/2 CH1/1"},
    {115, "VC16/3 VB15/7 FS10/13 FR1/11 AC6/1 AB1/11 AR3/5 AS1/2 CH1/1"},
    {116, "VC4/2 VB12/9 FS11/1 FR2/7 AC4/1 AB1/11 AR3/5 AS1/2 CH1/1"},
    {117, "VC3/5 VB4/6 FS12/7 FR1/1 AC6/1 AB1/11 AR5/2 AS1/2 CH1/1"},
    {118, "VC4/3 VB12/8 FS2/16 FR2/8 AC4/3 AB1/11 AR3/5 AS1/2 CH1/1"},
    {119, "VC17/5 VB3/7 FS2/18 FR1/11 AC4/1 AB1/11 AR3/5 AS1/2 CH1/1"},
    {1, "VC6/1 VB1/3 FS1/4 FR1/10 AC4/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {2, "VC6/1 VB1/3 FS1/4 FR1/10 AC4/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {3, "VC6/1 VB1/3 FS1/4 FR1/10 AC4/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {4, "VC12/1 VB10/3 FS8/1 FR4/3 AC3/1 AB2/3 AR6/1 AS1/1 CH1/1"},
    {5, "VC18/1 VB16/4 FS13/5 FR6/6 AC3/1 AB2/3 AR2/4 AS1/1 CH1/1"},
    {6, "VC3/1 VB9/3 FS6/4 FR2/7 AC3/1 AB2/3 AR2/4 AS1/1 CH1/1"},
    {7, "VC3/1 VB9/3 FS6/4 FR2/7 AC3/1 AB2/3 AR2/4 AS1/1 CH1/1"},
    {8, "VC3/1 VB9/3 FS6/4 FR2/7 AC3/1 AB2/3 AR2/4 AS1/1 CH1/1"},
    {9, "VC3/1 VB9/3 FS6/4 FR2/7 AC3/1 AB2/3 AR2/4 AS1/1 CH1/1"},
    {10, "VC3/1 VB6/4 FS6/4 FR2/7 AC4/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {11, "VC3/5 VB9/3 FS6/4 FR2/7 AC4/1 AB3/3 AR7/2 AS1/1 CH1/1"},
    {12, "VC3/1 VB6/4 FS6/4 FR2/7 AC4/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {13, "VC9/1 VB1/3 FS1/4 FR1/10 AC4/1 AB1/11 AR5/2 AS1/1 CH1/1"},
    {14, "VC10/1 VB1/3 FS1/4 FR1/10 AC4/1 AB1/11 AR5/2 AS1/1 CH1/1"},
    {15, "VC19/1 VB1/3 FS1/1 FR1/1 AC11/1 AB4/1 AR8/1 AS1/1 CH1/1"},
    {16, "VC3/1 VB1/3 FS1/4 FR1/10 AC4/1 AB1/11 AR5/2 AS1/1 CH1/1"},
    {17, "VC13/1 VB1/3 FS1/4 FR1/10 AC6/1 AB1/11 AR1/2 AS1/1 CH1/1"},
    {18, "VC5/1 VB1/3 FS1/4 FR3/10 AC5/1 AB1/11 AR4/4 AS1/1 CH1/1"},
    {19, "VC11/1 VB1/3 FS1/14 FR1/10 AC4/1 AB1/11 AR4/4 AS1/1 CH1/1"},
    {20, "VC20/1 VB1/3 FS1/8 FR1/10 AC4/1 AB1/11 AR1/4 AS1/1 CH1/1"},
    {21, "VC21/1 VB1/3 FS1/4 FR1/10 AC4/1 AB1/11 AR1/4 AS1/1 CH1/1"},
    {22, "VC2/1 VB1/3 FS1/4 FR1/10 AC2/1 AB1/11 AR1/4 AS1/1 CH1/1"},
    {23, "VC1/1 VB1/3 FS1/4 FR1/10 AC1/1 AB1/11 AR1/4 AS1/1 CH1/1"},
    {24, "VC22/1 VB17/9 FS1/4 FR1/1 AC7/1 AB1/11 AR3/5 AS1/1 CH1/1"},
    {200, "VC14/1 VB11/1 FS9/1 FR5/1 AC7/1 AB1/11 AR1/4 AS2/1 CH1/1"},
    {201, "VC14/1 VB11/1 FS9/1 FR5/1 AC8/1 AB1/11 AR1/4 AS2/1 CH1/1"},
    {202, "VC14/1 VB11/1 FS9/1 FR5/1 AC9/1 AB1/11 AR1/4 AS2/1 CH1/1"},
    {203, "VC14/1 VB11/1 FS9/1 FR5/1 AC3/1 AB1/11 AR1/4 AS2/1 CH1/1"},
    {204, "VC14/1 VB11/1 FS9/1 FR5/1 AC12/1 AB1/11 AR1/4 AS2/1 CH1/1"},
    {205, "VC14/1 VB11/1 FS9/1 FR5/1 AC13/1 AB1/11 AR1/4 AS2/1 CH1/1"},
    {206, "VC14/1 VB11/1 FS9/1 FR5/1 AC14/1 AB1/11 AR4/4 AS2/1 CH1/1"},
    {207, "VC14/1 VB11/1 FS9/1 FR5/1 AC15/1 AB1/11 AR1/4 AS2/1 CH1/1"},
    {208, "VC14/1 VB11/1 FS9/1 FR5/1 AC16/1 AB1/11 AR1/4 AS2/1 CH1/1"},
    {209, "VC14/1 VB11/1 FS9/1 FR5/1 AC17/1 AB5/5 AR9/1 AS2/1 CH2/1"},
};
// clang-format on

TEST(ValueLists, EveryListHasItsEntries) {
  // Counts the rows of kLists. Comparing that count with the sizes of the video and audio list
  // collections means a list added to the model without a row here fails the test.
  std::size_t total = 0;
  for (const auto& row : kLists) {
    SCOPED_TRACE(row.Name);
    const auto entries = ValueList(row.Name);
    // ASSERT rather than EXPECT, because front() and back() on a shorter or empty result would
    // read past the entries. The first wrong count therefore ends the whole test, not just this
    // row.
    ASSERT_EQ(entries.size(), row.Count);
    EXPECT_EQ(entries.front(), row.First);
    EXPECT_EQ(entries.back(), row.Last);
    ++total;
  }
  // Together, the two collections must hold exactly as many lists as kLists has rows.
  EXPECT_EQ(VideoValueLists().size() + AudioValueLists().size(), total);
  // A name past the last VC list gives an empty list, not an error.
  EXPECT_TRUE(ValueList("VC23").empty());
}

// Entries are compared byte for byte, so spacing and remarks in parentheses must survive as
// stored. The FS8 and FS13 entries have two spaces before their remark. The first VB5 entry has a
// space before its parenthesis, which most bitrate entries lack.
TEST(ValueLists, BlanksAndRemarksAreKept) {
  EXPECT_EQ(ValueList("FS8")[2], "480*272  (PSP 3.03或更高固件版本适用)");
  EXPECT_EQ(ValueList("FS13")[4], "720*480  (标清SD格式)");
  EXPECT_EQ(ValueList("VB5")[0], "192 kbps (超低质量)");
  EXPECT_EQ(ValueList("VB5")[7], "1800 kbps(极高质量)");
  EXPECT_EQ(ValueList("VC3")[0], "MPEG4视频压缩器");
  EXPECT_EQ(ValueList("VC6")[1], "MPEG4 视频压缩器");
  EXPECT_EQ(ValueList("VB17")[2], "528 kbps(低质量)");
  EXPECT_EQ(ValueList("FR2")[4], "23.98");
  EXPECT_EQ(ValueList("FR1")[7], "23.97");
  // Copies AB5 into a vector so the whole list, in order, is compared in one check. Its fifth
  // entry, "7.4", is the default that preset 209 selects through "AB5/5".
  const std::vector<std::string_view> amr(ValueList("AB5").begin(), ValueList("AB5").end());
  EXPECT_EQ(amr, (std::vector<std::string_view>{"4.75", "5.15", "5.9", "6.7", "7.4", "7.95", "10.2",
                                                "12.2"}));
}

TEST(PresetTable, EveryIndexMatchesTheTable) {
  // This count check comes first so a missing or extra preset is reported before the per-row
  // checks run.
  ASSERT_EQ(FormatPresets().size(), std::size(kPresets));
  // Same order as the nine cells of each kPresets row. The stream read below takes one cell per
  // column in this order.
  constexpr DialogList kColumns[] = {
      DialogList::VideoEncoder, DialogList::VideoBitrate, DialogList::FrameSize,
      DialogList::FrameRate,    DialogList::AudioEncoder, DialogList::AudioBitrate,
      DialogList::SampleRate,   DialogList::Aspect,       DialogList::Channels};
  for (const auto& row : kPresets) {
    SCOPED_TRACE(row.Index);
    // Every preset index must also name a known output type, or the dialog would have nothing to
    // show for it.
    ASSERT_NE(FindOutputType(row.Index), nullptr);
    const FormatPreset* preset = FindPreset(row.Index);
    ASSERT_NE(preset, nullptr);
    // operator>> splits the row on whitespace, so each read yields one "list/position" cell.
    std::istringstream cells(row.Lists);
    for (const auto column : kColumns) {
      std::string cell;
      cells >> cell;
      // ListSlot turns a DialogList value into the index of that list's choice in preset->Lists.
      const auto& choice = preset->Lists[ListSlot(column)];
      // Rebuilds the cell from the model's choice. For index 500, the first column must give
      // "VC1/1" and the second "VB1/3".
      EXPECT_EQ(std::string(choice.List) + "/" + std::to_string(choice.DefaultPosition), cell);
      EXPECT_GE(choice.DefaultPosition, 1);
      // The position is 1-based and must lie within the named list. For example, VB1/3 needs VB1
      // to have at least 3 entries; it has 8.
      EXPECT_LE(choice.DefaultPosition, static_cast<int>(ValueList(choice.List).size()));
    }
    // Volume has no column in kPresets. Every preset must use VOL1 with a default that names the
    // unchanged-volume entry. Subtracting 1 turns the 1-based position into a vector index.
    const auto& volume = preset->Lists[ListSlot(DialogList::Volume)];
    EXPECT_EQ(volume.List, "VOL1");
    EXPECT_EQ(ValueList(volume.List)[volume.DefaultPosition - 1], "音量保持不变");
  }
}

// The dialog as it opens for one index.
using Shown = ShownOptions;

// Fills in the index, the source file and "/out", then runs the show sequence on a fresh dialog
// state. The returned value carries both State and Settings. With the default source and index
// 500, the output file becomes "/out/clip.asf": the source's stem, the output folder and the
// type's extension.
Shown Show(int index, const std::string& source = "/in/clip.avi") {
  ConversionSettings settings;
  settings.OutputTypeIndex = index;
  settings.SourceFile = source;
  settings.OutputFolder = "/out";
  return ShowSequence(OptionsDialogState{}, settings);
}

// Collects the selected text of every combo in the order of state.Lists. Tests compare these
// vectors to check a whole dialog at once.
std::vector<std::string> Selections(const OptionsDialogState& state) {
  std::vector<std::string> texts;
  for (const auto& combo : state.Lists) texts.push_back(combo.Text());
  return texts;
}

TEST(OptionsDialogShow, SelectsEachPresetsDefaults) {
  struct Case {
    int Index;
    std::vector<std::string> Selected;  // in DialogList order
  };
  // Each selection is the entry at the preset's default position. For 500, "VB1/3" picks VB1's
  // third entry and "FS1/4" picks "320*240". For 209, "AB5/5" picks "7.4". There are ten texts per
  // case: the nine table columns, plus Volume, which comes before Channels in DialogList order.
  const Case cases[] = {
      {500,
       {"ASF视频压缩器", "528 kbps(中等质量)", "320*240", "25.00", "ASF音频编码器1", "128", "48000",
        "普通视频4:3模式", "音量保持不变", "立体声"}},
      {15,
       {"RM视频压缩器1", "528 kbps(中等质量)", "保持原分辨率", "保持原帧速率", "自动音频编码器",
        "自动音频比特率", "自动音频采样率", "普通视频4:3模式", "音量保持不变", "立体声"}},
      {4,
       {"MPEG4视频压缩器", "512 kbps(中等质量)", "320*240 (PSP所有固件版本适用)", "29.97",
        "AAC音频编码器", "128", "24000", "普通视频4:3模式", "音量保持不变", "立体声"}},
      {209,
       {"该格式无视频", "无", "无", "无", "AMR音频编码器", "7.4", "8000", "无", "音量保持不变",
        "单声道"}},
      {115,
       {"MPEG4 视频压缩器", "1600 kbps(极高质量)", "4096*3112", "29.97", "AAC音频编码器", "128",
        "44100", "宽屏视频16:9模式", "音量保持不变", "立体声"}},
      {24,
       {"Mjpeg 视频压缩器", "3000 kbps(高质量)", "320*240", "保持原帧速率", "MP3音频编码器", "128",
        "44100", "普通视频4:3模式", "音量保持不变", "立体声"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(Selections(Show(c.Index).State), c.Selected);
  }
}

// OutputExt can differ from the file's suffix: index 4 keeps ".psp.mp4" while the file name ends
// in ".mp4". FormatName is set only for the "mov" types 17, 106 and 524. PendingTarget is set only
// for 19, 20, 21 and 517.
TEST(OptionsDialogShow, WritesNamesAndModeOfTheType) {
  struct Case {
    int Index;
    const char* OutputFile;
    const char* OutputExt;
    const char* FormatName;
    const char* PendingTarget;
    bool AudioOnly;
  };
  const Case cases[] = {
      {500, "/out/clip.asf", ".asf", "", "", false},
      {4, "/out/clip.mp4", ".psp.mp4", "", "", false},
      {17, "/out/clip.mov", ".mov", "mov", "", false},
      {106, "/out/clip.mov", ".mov", "mov", "", false},
      {524, "/out/clip.mov", ".mov", "mov", "", false},
      {19, "/out/clip.mpg", ".mpg", "", "dvd", false},
      {20, "/out/clip.mpg", ".mpg", "", "svcd", false},
      {21, "/out/clip.mpg", ".mpg", "", "vcd", false},
      {517, "/out/clip.mpg", ".mpg", "", "dvd", false},
      {209, "/out/clip.amr", ".amr", "", "", true},
      {527, "/out/clip.wav", ".wav", "", "", true},
      {203, "/out/clip.m4a", ".m4a", "", "", true},
  };
  // Every case starts from a fresh Show, so nothing carries over between indexes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    const Shown shown = Show(c.Index);
    EXPECT_EQ(shown.Settings.OutputFile, c.OutputFile);
    EXPECT_EQ(shown.Settings.OutputExt, c.OutputExt);
    EXPECT_EQ(shown.Settings.FormatName, c.FormatName);
    EXPECT_EQ(shown.State.PendingTarget, c.PendingTarget);
    // An audio-only type switches to music mode and disables the filters and the five video-side
    // lists. The five audio-side lists, Volume included, stay enabled for every type.
    EXPECT_EQ(shown.State.AudioMode, c.AudioOnly ? kAudioModeMusic : kAudioModeVideo);
    EXPECT_EQ(shown.State.FiltersEnabled, !c.AudioOnly);
    for (const auto list : {DialogList::VideoEncoder, DialogList::VideoBitrate,
                            DialogList::FrameSize, DialogList::FrameRate, DialogList::Aspect}) {
      EXPECT_EQ(shown.State.List(list).Enabled, !c.AudioOnly);
    }
    for (const auto list : {DialogList::AudioEncoder, DialogList::AudioBitrate,
                            DialogList::SampleRate, DialogList::Volume, DialogList::Channels}) {
      EXPECT_TRUE(shown.State.List(list).Enabled);
    }
  }
}

// The PSP type 4 shows FS8 with its four entries. Its default "FS8/1" becomes Selected 0, because
// combo indexes are 0-based while table positions are 1-based.
TEST(OptionsDialogShow, ListsOfSpecialTypes) {
  const Shown psp = Show(4);
  const auto& sizes = psp.State.List(DialogList::FrameSize);
  ASSERT_EQ(sizes.Items.size(), 4u);
  EXPECT_EQ(sizes.Items[2], "480*272  (PSP 3.03或更高固件版本适用)");
  EXPECT_EQ(sizes.Selected, 0);

  const Shown amr = Show(209);
  // Type 209 narrows channels and sample rate to one entry each (CH2 and AR9) and uses the eight
  // AMR bitrates of AB5. Volume still shows all 28 VOL1 entries.
  EXPECT_EQ(amr.State.List(DialogList::Channels).Items, std::vector<std::string>{"单声道"});
  EXPECT_EQ(amr.State.List(DialogList::SampleRate).Items, std::vector<std::string>{"8000"});
  const auto& bitrates = amr.State.List(DialogList::AudioBitrate);
  ASSERT_EQ(bitrates.Items.size(), 8u);
  EXPECT_EQ(bitrates.Items.front(), "4.75");
  EXPECT_EQ(bitrates.Items.back(), "12.2");
  EXPECT_EQ(amr.State.List(DialogList::Volume).Items.size(), 28u);
}

// Sets by hand what an earlier show or later edits could leave behind. Then it shows audio-only
// 209 on the same state and settings to check that the show sequence clears these leftovers
// itself.
TEST(OptionsDialogShow, ClearsWhatTheLastShowLeft) {
  Shown shown = Show(19);
  shown.State.HFlip = shown.State.Negate = true;
  // Moves frame size off its default, so the reshow of 19 below must put the preset's selection
  // back.
  shown.State.List(DialogList::FrameSize).Select("720*576");
  shown.Settings.VideoFilters = "hflip";
  shown.Settings.VideoTag = "DX50";
  shown.Settings.TvNorm = "PAL";
  shown.Settings.FormatName = "asf";
  shown.State.ClipChecked = true;

  shown.Settings.OutputTypeIndex = 209;
  ShowOptionsDialog(shown.State, shown.Settings);
  EXPECT_FALSE(shown.State.HFlip || shown.State.VFlip || shown.State.Negate);
  EXPECT_EQ(shown.Settings.VideoFilters, "");
  EXPECT_EQ(shown.Settings.VideoTag, "");
  EXPECT_EQ(shown.Settings.TvNorm, "");
  EXPECT_EQ(shown.Settings.FormatName, "");
  EXPECT_EQ(shown.State.PendingTarget, "");
  EXPECT_TRUE(shown.State.ClipChecked) << "the show sequence leaves the clip check alone";

  // Reshowing 19 on the reused state must match a fresh show of 19. FrameSize must be enabled
  // again after 209 disabled it.
  shown.Settings.OutputTypeIndex = 19;
  ShowOptionsDialog(shown.State, shown.Settings);
  EXPECT_EQ(Selections(shown.State), Selections(Show(19).State));
  EXPECT_TRUE(shown.State.List(DialogList::FrameSize).Enabled);
}

// kNoOutputType and 499 have no preset; 499 sits just below the 500 block. Each combo is emptied,
// but the output file, extension and source box keep what the show of 500 wrote.
TEST(OptionsDialogShow, UnknownIndexFillsNothing) {
  Shown shown = Show(500);
  for (const int index : {kNoOutputType, 499}) {
    shown.Settings.OutputTypeIndex = index;
    ShowOptionsDialog(shown.State, shown.Settings);
    for (const auto& combo : shown.State.Lists) EXPECT_TRUE(combo.Items.empty());
    EXPECT_EQ(shown.Settings.OutputFile, "/out/clip.asf");
    EXPECT_EQ(shown.Settings.OutputExt, ".asf");
    EXPECT_EQ(shown.State.SourceBox, "/in/clip.avi");
  }
}

// Returns the 0-based position of text in the combo. If it is missing, it records a non-fatal
// failure and returns -1.
int IndexOf(const ComboState& combo, std::string_view text) {
  for (std::size_t i = 0; i < combo.Items.size(); ++i) {
    if (combo.Items[i] == text) return static_cast<int>(i);
  }
  ADD_FAILURE() << "no entry " << text;
  return -1;
}

// Takes the output-type index from the settings, so the encoder rule is chosen by the shown type,
// not by the selected encoder alone.
void PickEncoder(Shown& shown, std::string_view caption) {
  const int entry = IndexOf(shown.State.List(DialogList::VideoEncoder), caption);
  ChangeVideoEncoder(shown.State, shown.Settings.OutputTypeIndex, entry);
}

// Types 1–3 show VC6 and VB1 (8 entries). Picking Mjpeg swaps in a list with VB17's count and ends
// (15 entries) and selects the same text as VB17/9. Picking H264 goes back to 8 entries with VB1's
// default, the third entry.
TEST(EncoderChangeRule, SwapsBitratesForIndexesOneToThree) {
  for (const int index : {1, 2, 3}) {
    SCOPED_TRACE(index);
    Shown shown = Show(index);
    // The reference is read only after each encoder change, so it sees the replaced items.
    const auto& bitrates = shown.State.List(DialogList::VideoBitrate);
    PickEncoder(shown, "Mjpeg 视频压缩器");
    ASSERT_EQ(bitrates.Items.size(), 15u);
    EXPECT_EQ(bitrates.Items.front(), "128 kbps(超低质量)");
    EXPECT_EQ(bitrates.Items.back(), "9000 kbps(极高质量)");
    EXPECT_EQ(bitrates.Text(), "3000 kbps(高质量)");
    PickEncoder(shown, "H264/AVC高清视频压缩器");
    EXPECT_EQ(bitrates.Items.size(), 8u);
    EXPECT_EQ(bitrates.Text(), "528 kbps(中等质量)");
    EXPECT_EQ(shown.State.List(DialogList::VideoEncoder).Text(), "H264/AVC高清视频压缩器");
  }
}

// On type 100, picking Divx swaps in four sizes matching FS14 and selects the second. An encoder
// with no rule leaves the swapped list as it is.
TEST(EncoderChangeRule, SwapsFrameSizesForIndexes100And101) {
  Shown shown = Show(100);
  const auto& sizes = shown.State.List(DialogList::FrameSize);
  PickEncoder(shown, "Divx 视频压缩器");
  EXPECT_EQ(sizes.Items, (std::vector<std::string>{"128*96", "176*144", "352*288", "704*576"}));
  EXPECT_EQ(sizes.Text(), "176*144");
  PickEncoder(shown, "MPEG4 视频压缩器");  // no rule: the replaced list stays
  EXPECT_EQ(sizes.Items.size(), 4u);
  EXPECT_EQ(sizes.Text(), "176*144");

  // On type 101, XviD 2 gives 11 sizes, the count of FS15.
  Shown other = Show(101);
  PickEncoder(other, "XviD 视频压缩器2");
  EXPECT_EQ(other.State.List(DialogList::FrameSize).Items.size(), 11u);
  EXPECT_EQ(other.State.List(DialogList::FrameSize).Text(), "176*144");

  // Reopening restores the preset.
  ShowOptionsDialog(shown.State, shown.Settings);
  EXPECT_EQ(sizes.Items.size(), ValueList("FS2").size());
  EXPECT_EQ(sizes.Text(), "保持原分辨率");
}

// For types without an encoder rule, every encoder entry is tried. "before" is a copy taken at
// show time, so any change to the bitrate or frame-size items would show up.
TEST(EncoderChangeRule, OtherIndexesKeepTheirLists) {
  for (const int index : {24, 102, 512}) {
    SCOPED_TRACE(index);
    Shown shown = Show(index);
    const auto before = shown.State.Lists;
    const auto& encoders = shown.State.List(DialogList::VideoEncoder);
    for (int entry = 0; entry < static_cast<int>(encoders.Items.size()); ++entry) {
      ChangeVideoEncoder(shown.State, index, entry);
      EXPECT_EQ(shown.State.List(DialogList::VideoBitrate).Items,
                before[ListSlot(DialogList::VideoBitrate)].Items);
      EXPECT_EQ(shown.State.List(DialogList::FrameSize).Items,
                before[ListSlot(DialogList::FrameSize)].Items);
    }
  }
}

TEST(DurationProbe, StopBoxesAndInputFormat) {
  // Seconds are split into hours, minutes and seconds, each padded to two digits: 3725 = 1 h 2 min
  // 5 s. For 360000 (100 h), hours widen to three digits instead of wrapping.
  EXPECT_EQ(DurationBoxTexts(3725), (std::array<std::string, 3>{"01", "02", "05"}));
  EXPECT_EQ(DurationBoxTexts(0), (std::array<std::string, 3>{"00", "00", "00"}));
  EXPECT_EQ(DurationBoxTexts(360000), (std::array<std::string, 3>{"100", "00", "00"}));

  OptionsDialogState state;
  // The probe value is divided by a million and truncated: 3,725,900,000 becomes 3725 seconds. The
  // stop boxes, the last three of the six, receive its split. The start boxes stay "00".
  ApplyDurationProbe(state, std::int64_t{3725'900'000});
  EXPECT_EQ(state.SourceDurationSeconds, 3725);
  EXPECT_EQ(state.ClipBoxes, (std::array<std::string, 6>{"00", "00", "00", "01", "02", "05"}));
  ApplyDurationProbe(state, std::nullopt);  // the probe failed: the last duration stays
  EXPECT_EQ(state.SourceDurationSeconds, 3725);
  // After a failed probe, the stop boxes are blanked even though the stored duration stays 3725.
  EXPECT_EQ(state.ClipBoxes, (std::array<std::string, 6>{"00", "00", "00", "", "", ""}));
  // kNotSet marks an unknown duration. It resets the stored duration to 0, and the stop hours box
  // reads "00".
  ApplyDurationProbe(state, kNotSet);  // unknown duration
  EXPECT_EQ(state.SourceDurationSeconds, 0);
  EXPECT_EQ(state.ClipBoxes[kStopHours], "00");

  // Files ending in .DAT or .dat are probed with the "mpeg" format forced. Other files give an
  // empty format and pass their name through unchanged.
  EXPECT_EQ(DurationProbeInput("/in/VCD.DAT").FileFormat, "mpeg");
  EXPECT_EQ(DurationProbeInput("/in/a.dat").FileFormat, "mpeg");
  EXPECT_EQ(DurationProbeInput("/in/a.mpg").FileFormat, "");
  EXPECT_EQ(DurationProbeInput("/in/a.mpg").FileName, "/in/a.mpg");
}

TEST(ClipBoxes, AcceptOnlyDigitsBackspaceAndEnter) {
  // Codes 8 and 13 are backspace and enter. Escape (27), letters, punctuation, space and non-ASCII
  // characters are all refused.
  for (const char32_t key : {U'0', U'5', U'9', char32_t{8}, char32_t{13}}) {
    EXPECT_TRUE(IsClipBoxKeyAccepted(key)) << static_cast<int>(key);
  }
  for (const char32_t key : {U'a', U'-', U' ', U'.', U'时', char32_t{27}}) {
    EXPECT_FALSE(IsClipBoxKeyAccepted(key)) << static_cast<int>(key);
  }
  // On a fresh state the clip boxes are disabled, and only checking the clip enables them.
  OptionsDialogState state;
  EXPECT_FALSE(state.ClipBoxesEnabled());
  SetClipChecked(state, true);
  EXPECT_TRUE(state.ClipBoxesEnabled());
}

}  // namespace
}  // namespace qv::app
