// The 82 output types of the format picker: where each sits, what it is called, the extension
// its output file gets, and what the options dialog does specially for it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qv::app {

enum class OutputSpecial {
  None,
  TargetDvd,     // the options dialog's pending target becomes "dvd"
  TargetSvcd,    // ... "svcd"
  TargetVcd,     // ... "vcd"
  ContainerMov,  // `FormatName` := "mov" when the dialog opens
  AudioOnly,     // the dialog switches to audio-only mode
};

struct OutputPage {
  int Tab;                   // 0 to 3, in tab order
  std::string_view Control;  // page control name, e.g. "kelTabSheet4"
  std::string_view Caption;
  std::string_view List;  // list control name, e.g. "kelListView4"
  int Base;               // index of the page's first item
  int Count;              // number of items on the page
};

struct OutputType {
  int Index;     // `OutputTypeIndex` code: page base + Position - 1
  int Tab;       // page the type sits on
  int Position;  // 1-based position in its page's list
  std::string_view Caption;
  std::string_view FileExt;  // extension the output file gets, with its dot
  std::string_view ExtTag;   // stored as `OutputExt`, e.g. ".psp.mp4"
  OutputSpecial Special;
};

// No type picked since start-up.
inline constexpr int kNoOutputType = 0;
// The index after the picker is created: the first item of the first page.
inline constexpr int kInitialOutputTypeIndex = 500;

// The four pages in tab order.
std::span<const OutputPage> OutputPages();
// All 82 types, page by page in tab order, each page in list order.
std::span<const OutputType> OutputTypes();
// The type of an index, or null when the index names none (0, gaps, base - 1 ...).
const OutputType* FindOutputType(int index);
// The index the picker records when item `itemIndex` (0-based, -1 = none) of page `tab` is
// selected: the list's current item plus the page's base. Does not check that it names a type.
int OutputTypeIndexAt(int tab, int itemIndex);

// The picture of an item in its page's image list (tab 2 skips some pictures).
int ImageIndexOf(int tab, int itemIndex);

// The pending target of a target type ("dvd", "svcd", "vcd"), empty for the others.
std::string_view PendingTargetOf(const OutputType& type);

// File-name helpers with the semantics the catalogue's rules are written in.
// The extension of a path: from the last "." of its last component, empty when none.
std::string ExtractFileExt(std::string_view path);
// The last component of a path.
std::string ExtractFileName(std::string_view path);
// Replaces the extension of the last component, or appends `ext` when it has none.
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// folder + "/" + name, without doubling a separator the folder already ends with.
std::string JoinPath(std::string_view folder, std::string_view name);

// The proposed output path of a source for a type: the output folder, then the source's file
// name with its extension replaced by the type's file extension.
std::string OutputFileFor(std::string_view outputFolder, std::string_view sourceFile,
                          const OutputType& type);

}  // namespace qv::app
