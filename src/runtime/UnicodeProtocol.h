// File names handed to the media libraries.
//
// A name that the C library's locale cannot represent (say, Chinese characters under
// LC_ALL=C) is handed over as "unicode:utf8:" + the UTF-8 name, and opened through our own
// I/O (LibraryIO.h); every other name passes unchanged. Under a UTF-8 locale nothing needs
// wrapping.
#pragma once

#include <string>

namespace qv {

inline constexpr char kUnicodePrefix[] = "unicode:utf8:";
inline constexpr size_t kUnicodePrefixLength = 13;
// A converted name must stay below this many bytes; longer ones are refused, never cut.
inline constexpr size_t kLibraryFileNameLimit = 2048;

// False for names of the library's own protocols (":unicode:stream:gopher:http:pipe:rtp:
// tcp:udp:"); otherwise whether the name fails a round trip through the locale's codeset.
bool NeedsUnicodeName(const std::string& name);
// The name to give the library; empty when the converted form would reach 2048 bytes. A
// local name the library would take for a URL of an unknown protocol ("a:b.avi") gets
// "file:" before it.
std::string ToLibraryFileName(const std::string& name);
// The readable name of a library name (strips "unicode:utf8:" when something follows it).
std::string FromLibraryFileName(const std::string& name);
// Run after every successful load of the format library. FFmpeg 5.1 cannot register a
// protocol, so this prepares our own opener once; later calls change nothing.
void RegisterUnicodeProtocol();
bool UnicodeProtocolRegistered();

}  // namespace qv
