/*
 * Builds the metadata lines of the probe report from a library dictionary. Raw frame keys are
 * renamed through a fixed table, and the language entry is left out, since the stream line shows
 * it.
 */
#include "MetadataText.h"

#include <cstring>
#include <string_view>

#include "runtime/LibraryEntries.h"
#include "runtime/StringFormat.h"

namespace qv {
namespace {

struct TKeyName {
  std::string_view key;
  const char* shown;
};

// The match is exact and case-sensitive, and the first matching entry wins.
constexpr TKeyName kDisplayKeys[] = {
    {"TALB", "album"},     {"TAL", "album"},      {"TCOM", "composer"},  {"TCON", "genre"},
    {"TCO", "genre"},      {"TCOP", "copyright"}, {"TDRL", "date"},      {"TENC", "encoder"},
    {"TEN", "encoder"},    {"TIT2", "title"},     {"TT2", "title"},      {"TLAN", "language"},
    {"TPE1", "artist"},    {"TP1", "artist"},     {"TPOS", "disc"},      {"TPUB", "publisher"},
    {"TRCK", "track"},     {"TRK", "track"},      {"TSOA", "albumsort"}, {"TSOP", "authorsort"},
    {"TSOT", "titlesort"}, {"TYER", "year"},
};

constexpr char kLanguage[] = "language";

const AVDictionaryEntry* NextEntry(const AVDictionary* metadata, const AVDictionaryEntry* prev) {
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry; passing the previous entry steps
  // to the next.
  return lib::av_dict_get(metadata, "", prev, AV_DICT_IGNORE_SUFFIX);
}

}  // namespace

std::string DisplayKey(const std::string& key) {
  for (const TKeyName& entry : kDisplayKeys)
    if (entry.key == key) return entry.shown;
  return key;
}

std::string MetadataBlockText(const AVDictionary* metadata, const std::string& prefix) {
  if (metadata == nullptr || lib::av_dict_count(metadata) == 0) return {};
  // A dictionary whose only entry is the language would give a heading with no lines, so it yields
  // nothing.
  if (lib::av_dict_count(metadata) == 1 &&
      std::strcmp(NextEntry(metadata, nullptr)->key, kLanguage) == 0)
    return {};
  std::string text = prefix + "Metadata:\r\n";
  for (const AVDictionaryEntry* e = NextEntry(metadata, nullptr); e != nullptr;
       e = NextEntry(metadata, e)) {
    if (std::strcmp(e->key, kLanguage) == 0) continue;
    // The key is padded to 16 columns so the values line up.
    text += Format("%s  %-16s: %s\r\n", prefix.c_str(), DisplayKey(e->key).c_str(), e->value);
  }
  return text;
}

std::string MetadataValue(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* e = lib::av_dict_get(metadata, key, nullptr, 0);
  // Empty both when the key is absent and when its value is null.
  return e != nullptr && e->value != nullptr ? e->value : "";
}

}  // namespace qv
