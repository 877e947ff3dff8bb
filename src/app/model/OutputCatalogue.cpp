/*
 * Holds static tables of the four picker pages and their 82 output types, plus lookups from an
 * index or from a tab and item. It also holds path helpers that treat only '/' as a separator. The
 * picker turns a tab and item into an index with OutputTypeIndexAt, FindOutputType maps that index
 * to its type, and OutputFileFor builds the proposed output path from the type's extension.
 * PendingTargetOf and the Special field tell the options dialog what to do specially for disc, MOV
 * and audio types.
 */
#include "app/model/OutputCatalogue.h"

#include <array>

namespace qv::app {

namespace {

using S = OutputSpecial;

// Each page covers Base to Base + Count - 1: tab 0 covers 500 to 527, tab 1 covers 100 to 119, tab
// 2 covers 1 to 24 and tab 3 covers 200 to 209. In kTypes, each row's Index equals its page's Base
// + Position - 1, and no index repeats.
constexpr std::array<OutputPage, 4> kPages{{
    {0, "kelTabSheet4", "ASF WMV及常用视频格式", "kelListView4", 500, 28},
    {1, "kelTabSheet1", "智能设备常用视频格式", "kelListView2", 100, 20},
    {2, "kelTabSheet2", "更多电脑常用视频格式", "kelListView1", 1, 24},
    {3, "kelTabSheet3", "更多音频格式", "kelListView3", 200, 10},
}};

// clang-format off
constexpr std::array<OutputType, 82> kTypes{{
    {500, 0, 1, "ASF视频格式(移动播放设备)", ".asf", ".asf", S::None},
    {501, 0, 2, "电脑常用ASF视频格式", ".asf", ".asf", S::None},
    {502, 0, 3, "HD高清晰ASF视频格式", ".asf", ".asf", S::None},
    {503, 0, 4, "手机ASF视频格式", ".asf", ".asf", S::None},
    {504, 0, 5, "XboX360 ASF视频格式", ".asf", ".asf", S::None},
    {505, 0, 6, "电脑常用WMV视频格式", ".wmv", ".wmv", S::None},
    {506, 0, 7, "XboX360 WMV视频格式", ".wmv", ".wmv", S::None},
    {507, 0, 8, "HD高清晰WMV视频格式", ".wmv", ".wmv", S::None},
    {508, 0, 9, "手机WMV视频格式", ".wmv", ".wmv", S::None},
    {509, 0, 10, "iPhone视频格式", ".mp4", ".ipod.mp4", S::None},
    {510, 0, 11, "MP4视频格式", ".mp4", ".mp4", S::None},
    {511, 0, 12, "HD高清MPEG-2视频格式", ".mpg", ".mpg", S::None},
    {512, 0, 13, "HD高清AVI视频格式", ".avi", ".avi", S::None},
    {513, 0, 14, "AVI视频格式(XviD编码)", ".avi", ".avi", S::None},
    {514, 0, 15, "HD高清MKV视频格式", ".mkv", ".mkv", S::None},
    {515, 0, 16, "Flash动画视频格式", ".swf", ".swf", S::None},
    {516, 0, 17, "FLV视频格式", ".flv", ".flv", S::None},
    {517, 0, 18, "HD高清DVD视频格式", ".mpg", ".mpg", S::TargetDvd},
    {518, 0, 19, "MPEG-4视频格式", ".mp4", ".mp4", S::None},
    {519, 0, 20, "MP4/MP5视频格式", ".mp4", ".mp4", S::None},
    {520, 0, 21, "iPad视频格式", ".mp4", ".psp.mp4", S::None},
    {521, 0, 22, "iPhone高清视频格式", ".mp4", ".ipod.mp4", S::None},
    {522, 0, 23, "iPod视频格式", ".mp4", ".ipod.mp4", S::None},
    {523, 0, 24, "PSP视频格式", ".mp4", ".psp.mp4", S::None},
    {524, 0, 25, "MOV高清视频格式", ".mov", ".mov", S::ContainerMov},
    {525, 0, 26, "MP3音频格式", ".mp3", ".mp3", S::AudioOnly},
    {526, 0, 27, "WMA音频格式", ".wma", ".wma", S::AudioOnly},
    {527, 0, 28, "WAVE/CD音频格式", ".wav", ".wav", S::AudioOnly},
    {100, 1, 1, "智能手机视频格式", ".avi", ".avi", S::None},
    {101, 1, 2, "H.264编码手机视频格式", ".avi", ".avi", S::None},
    {102, 1, 3, "安卓MP4手机视频格式", ".mp4", ".mp4", S::None},
    {103, 1, 4, "手机AVI视频格式", ".avi", ".avi", S::None},
    {104, 1, 5, "智能手机常用视频格式", ".mp4", ".mp4", S::None},
    {105, 1, 6, "HD高清手机视频格式", ".mp4", ".mp4", S::None},
    {106, 1, 7, "手机MOV视频格式", ".mov", ".mov", S::ContainerMov},
    {107, 1, 8, "手机MKV视频格式", ".mkv", ".mkv", S::None},
    {108, 1, 9, "平板电脑H.264视频格式", ".avi", ".avi", S::None},
    {109, 1, 10, "平板电脑MPEG-4视频格式", ".mp4", ".mp4", S::None},
    {110, 1, 11, "平板AVI视频格式", ".avi", ".avi", S::None},
    {111, 1, 12, "平板电脑常用MP4视频", ".mp4", ".mp4", S::None},
    {112, 1, 13, "其他设备MP4视频格式", ".mp4", ".mp4", S::None},
    {113, 1, 14, "高清电视H.264视频格式", ".mp4", ".mp4", S::None},
    {114, 1, 15, "智能电视AVI视频格式", ".avi", ".avi", S::None},
    {115, 1, 16, "4K高清智能电视视频格式", ".avi", ".avi", S::None},
    {116, 1, 17, "智能电视MP4视频格式", ".mp4", ".mp4", S::None},
    {117, 1, 18, "FHD全高清视频格式", ".mkv", ".mkv", S::None},
    {118, 1, 19, "网络机顶盒MP4视频格式", ".mp4", ".mp4", S::None},
    {119, 1, 20, "网络机顶盒AVI视频格式", ".avi", ".avi", S::None},
    {1, 2, 1, "电脑上使用的AVI/MPEG视频", ".avi", ".avi", S::None},
    {2, 2, 2, "MP4机上使用的AVI/MPEG视频", ".avi", ".avi", S::None},
    {3, 2, 3, "支持MPEG4的DVD影碟机使用的AVI/MPEG视频", ".avi", ".avi", S::None},
    {4, 2, 4, "Sony(索尼) PSP MP4视频", ".mp4", ".psp.mp4", S::None},
    {5, 2, 5, "Sony(索尼) PS3 MP4视频", ".mp4", ".psp.mp4", S::None},
    {6, 2, 6, "Apple(苹果) ipod video MP4视频", ".mp4", ".ipod.mp4", S::None},
    {7, 2, 7, "Apple(苹果) iPod Touch/Classic/Nano MP4视频", ".mp4", ".ipod.mp4", S::None},
    {8, 2, 8, "Apple(苹果) iPhone MP4视频", ".mp4", ".ipod.mp4", S::None},
    {9, 2, 9, "Apple(苹果) TV MP4视频", ".mp4", ".ipod.mp4", S::None},
    {10, 2, 10, "SONY(索尼)M70/U50系列普通MPEG4视频", ".mp4", ".mp4", S::None},
    {11, 2, 11, "SONY(索尼)A800/M70/U50系列高清MPEG4视频", ".mp4", ".mp4", S::None},
    {12, 2, 12, "电脑上使用的MP4视频", ".mp4", ".mp4", S::None},
    {13, 2, 13, "SWF视频格式(Flash视频文件)", ".swf", ".swf", S::None},
    {14, 2, 14, "FLV视频格式(视频网站专用的FLV文件)(如土豆网)", ".flv", ".flv", S::None},
    {15, 2, 15, "RM/RMVB视频格式", ".rm", ".rm", S::None},
    {16, 2, 16, "MKV网络视频格式", ".mkv", ".mkv", S::None},
    {17, 2, 17, "MOV视频格式", ".mov", ".mov", S::ContainerMov},
    {18, 2, 18, "MPEG/MPG视频格式", ".mpg", ".mpg", S::None},
    {19, 2, 19, "DVD影碟视频格式", ".mpg", ".mpg", S::TargetDvd},
    {20, 2, 20, "SVCD影碟视频格式", ".mpg", ".mpg", S::TargetSvcd},
    {21, 2, 21, "VCD影碟视频格式", ".mpg", ".mpg", S::TargetVcd},
    {22, 2, 22, "WMV微软视频格式", ".wmv", ".wmv", S::None},
    {23, 2, 23, "ASF视频格式", ".asf", ".asf", S::None},
    {24, 2, 24, "Motion Jpeg(MJpeg)视频格式", ".avi", ".avi", S::None},
    {200, 3, 1, "MP3音频格式", ".mp3", ".mp3", S::AudioOnly},
    {201, 3, 2, "WMA音频格式", ".wma", ".wma", S::AudioOnly},
    {202, 3, 3, "CD/WAV音频格式", ".wav", ".wav", S::AudioOnly},
    {203, 3, 4, "AAC音频格式", ".m4a", ".m4a", S::AudioOnly},
    {204, 3, 5, "AC3音频格式", ".ac3", ".ac3", S::AudioOnly},
    {205, 3, 6, "OGG音频格式", ".ogg", ".ogg", S::AudioOnly},
    {206, 3, 7, "MP2音频格式", ".mp2", ".mp2", S::AudioOnly},
    {207, 3, 8, "FLAC音频格式", ".flac", ".flac", S::AudioOnly},
    {208, 3, 9, "RM音频格式", ".rm", ".rm", S::AudioOnly},
    {209, 3, 10, "AMR（手机）音频格式", ".amr", ".amr", S::AudioOnly},
}};
// clang-format on

std::size_t LastSeparator(std::string_view path) {
  // A backslash is not a separator, so "a\b.avi" is a single component.
  const auto pos = path.rfind('/');
  // Returns where the last component starts, which is 0 for a path without '/'.
  return pos == std::string_view::npos ? 0 : pos + 1;
}

// Position of the extension's dot in the last component, or npos.
std::size_t ExtensionDot(std::string_view path) {
  const auto dot = path.rfind('.');
  // A dot inside a folder name does not count, so "/a.b/c" has no extension; a leading dot does,
  // so "/x/.cfg" has the extension ".cfg".
  if (dot == std::string_view::npos || dot < LastSeparator(path)) return std::string_view::npos;
  return dot;
}

}  // namespace

std::span<const OutputPage> OutputPages() { return kPages; }

std::span<const OutputType> OutputTypes() { return kTypes; }

const OutputType* FindOutputType(int index) {
  // A linear scan; the indexes are unique, so the first hit is the only one.
  for (const auto& type : kTypes) {
    if (type.Index == index) return &type;
  }
  return nullptr;
}

int OutputTypeIndexAt(int tab, int itemIndex) {
  for (const auto& page : kPages) {
    // Neither the item count nor -1 is checked, so item -1 on tab 2 gives 0, which is
    // kNoOutputType, while on tab 0 it gives 499, which FindOutputType rejects.
    if (page.Tab == tab) return page.Base + itemIndex;
  }
  return kNoOutputType;
}

int ImageIndexOf(int tab, int itemIndex) {
  // On tab 2, items up to 8 keep their number, items 9 to 21 move up by 3 (9 becomes 12), item 22
  // maps to 37 and any later item to 36.
  if (tab != 2 || itemIndex <= 8) return itemIndex;
  if (itemIndex <= 21) return itemIndex + 3;
  return itemIndex == 22 ? 37 : 36;
}

std::string_view PendingTargetOf(const OutputType& type) {
  switch (type.Special) {
    case S::TargetDvd:
      return "dvd";
    case S::TargetSvcd:
      return "svcd";
    case S::TargetVcd:
      return "vcd";
    // None, ContainerMov and AudioOnly all land here and get an empty view.
    default:
      return {};
  }
}

std::string ExtractFileExt(std::string_view path) {
  const auto dot = ExtensionDot(path);
  // "a.tar.gz" gives ".gz", and "dir/name" gives an empty string.
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ExtractFileName(std::string_view path) {
  // The result is the whole path when it holds no '/', and empty when it ends with '/'.
  return std::string(path.substr(LastSeparator(path)));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  const auto dot = ExtensionDot(path);
  // "a.avi" with ".mp4" gives "a.mp4", "a" gives "a.mp4", and an empty ext removes the extension.
  std::string result(dot == std::string_view::npos ? path : path.substr(0, dot));
  result += ext;
  return result;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string result(folder);
  // An empty folder gives the bare name, with no leading '/'.
  if (!result.empty() && result.back() != '/') result += '/';
  result += name;
  return result;
}

std::string OutputFileFor(std::string_view outputFolder, std::string_view sourceFile,
                          const OutputType& type) {
  // Only the file name of the source is kept, so the source folder never appears in the result.
  return JoinPath(outputFolder, ChangeFileExt(ExtractFileName(sourceFile), type.FileExt));
}

}  // namespace qv::app
