/*
 * Holds the open dialogs' filter text and turns it into entries. ParseFilterText cuts the text at
 * "|" into caption and pattern pairs. DialogNameFilter renders one entry in the "Caption (*.a
 * *.b)" form a file dialog reads.
 */
#include "app/model/FileDialogFilter.h"

namespace qv::app {

namespace {

// Empty parts are kept, including a trailing one after a final separator: "a|b|" gives "a", "b"
// and "".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : text) {
    if (c == separator) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

}  // namespace

// Built once on first use and returned by reference, so every caller shares one string.
const std::string& OpenDialogFilterText() {
  static const std::string text =
      "所有支持的文件类型|*.AVI;*.ASF;*.asx;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;"
      "*.DAT;*.OGM;*.VOB;"
      "*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.SWF;"
      "*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS;*."
      "DV;*.m4v;*.3g2;"
      "*.mkv;*.dv;*.yuv;*.h261;*.h264;*.mjpeg;*.dif;*.m4v;*.3gpp;*.3gp2;*.qt|"
      "所有的文件 (*.*)|*.*|"
      "AVI文件 (*.avi)|*.avi|"
      "MPEG文件 (*.mpg;*.mpeg)|*.mpg;*.mpeg|"
      "Windows Media文件 (*.wmv;*.asf;*.asx)|*.wmv;*.asf;*.asx|"
      "Dat文件 (*.dat)|*.dat|"
      "DVD光盘VOB文件 (*.vob)|*.vob|"
      "Real类型文件 (*.rm;*.rmvb)|*.rm;*.rmvb|"
      "MP4类型文件 (*.mp4;*.m4v)|*.mp4;*.m4v|"
      "手机3GP文件 (*.3gp;*.3gpp)|*.3gp;*.3gpp|"
      "手机3GPP2文件 (*.3g2;*.3gp2)|*.3g2;*.3gp2|"
      "Flash文件 (*.swf)|*.swf|"
      "Quick Time文件 (*.mov;*.qt)|*.mov;*.qt|"
      "FLV类型文件 (*.flv)|*.flv|"
      "Raw视频文件 (*.yuv)|*.yuv|"
      "Raw h261类型文件 (*.h261)|*.h261|"
      "Raw h264类型文件 (*.h264)|*.h264|"
      "MJPEG类型文件 (*.mjpeg)|*.mjpeg|"
      "MKV视频文件 (*.mkv)|*.mkv|"
      "DV视频文件 (*.dv;*.dif)|*.dv;*.dif|";
  return text;
}

std::vector<FilterEntry> ParseFilterText(const std::string& text) {
  const std::vector<std::string> parts = Split(text, '|');
  std::vector<FilterEntry> entries;
  // Stepping by two pairs each caption with the part after it, and an odd last part with no
  // partner is dropped. This removes the empty part after the text's final "|": "A|*.a;*.b|" gives
  // parts "A", "*.a;*.b" and "", and so one entry.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    FilterEntry entry{parts[i], {}};
    for (const std::string& pattern : Split(parts[i + 1], ';')) {
      // Empty patterns, as from a doubled or trailing ";", are not kept.
      if (!pattern.empty()) entry.Patterns.push_back(pattern);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string DialogNameFilter(const FilterEntry& entry) {
  std::string patterns;
  for (const std::string& pattern : entry.Patterns)
    patterns += (patterns.empty() ? "" : " ") + pattern;
  if (!entry.Caption.empty() && entry.Caption.back() == ')') {
    // The caption names the patterns itself; the dialog reads them from its last brackets,
    // so they must be spelled the dialog's way.
    const std::size_t open = entry.Caption.rfind('(');
    // "MPEG文件 (*.mpg;*.mpeg)" becomes "MPEG文件 (*.mpg *.mpeg)". A caption ending in ")" with no "("
    // falls through to the plain form below.
    if (open != std::string::npos) return entry.Caption.substr(0, open) + "(" + patterns + ")";
  }
  return entry.Caption + " (" + patterns + ")";
}

}  // namespace qv::app
