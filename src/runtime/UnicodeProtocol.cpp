#include "UnicodeProtocol.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "LibraryEntries.h"

namespace qv {
namespace {

constexpr char kLibraryProtocols[] = ":unicode:stream:gopher:http:pipe:rtp:tcp:udp:";

std::atomic<bool> gRegistered{false};

bool CodesetIsUtf8(const char* codeset) {
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

// Converts with iconv; false when some character has no equivalent.
bool Convert(const char* to, const char* from, const std::string& in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> buffer(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = buffer.data();
  size_t dstLeft = buffer.size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || r > 0) return false;  // r > 0: lossy replacements
  out.assign(buffer.data(), buffer.size() - dstLeft);
  return true;
}

// Whether the name survives UTF-8 -> locale codeset -> UTF-8 unchanged.
bool SurvivesCodeset(const std::string& name) {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || CodesetIsUtf8(codeset)) return true;
  std::string narrow, back;
  return Convert(codeset, "UTF-8", name, narrow) && Convert("UTF-8", codeset, narrow, back) &&
         back == name;
}

// A local name with a colon ("a:b.avi", "out:1.mkv") that the library would take for a URL
// of a protocol it does not know. Names of files that exist, and names whose part before
// the colon is no protocol the library has, are local; real URLs keep their protocol.
bool LocalNameWithColon(const std::string& name) {
  const size_t colon = name.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  // With anything else before the colon (a slash, a space) the library opens a file anyway.
  for (size_t i = 0; i < colon; ++i) {
    const char c = name[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  }
  if (name.compare(0, colon, "unicode") == 0) return false;
  if (access(name.c_str(), F_OK) == 0) return true;
  const std::string protocol = ":" + name.substr(0, colon) + ":";
  if (std::strstr(kLibraryProtocols, protocol.c_str()) != nullptr) return false;
  return lib::avio_find_protocol_name != nullptr &&
         lib::avio_find_protocol_name(name.c_str()) == nullptr;
}

}  // namespace

bool NeedsUnicodeName(const std::string& name) {
  const size_t colon = name.find(':');
  if (colon != std::string::npos) {
    const std::string protocol = ":" + name.substr(0, colon) + ":";
    if (std::strstr(kLibraryProtocols, protocol.c_str()) != nullptr) return false;
  }
  return !SurvivesCodeset(name);
}

std::string ToLibraryFileName(const std::string& name) {
  std::string result = NeedsUnicodeName(name)     ? kUnicodePrefix + name
                       : LocalNameWithColon(name) ? "file:" + name
                                                  : name;
  if (result.size() >= kLibraryFileNameLimit) return {};
  return result;
}

std::string FromLibraryFileName(const std::string& name) {
  if (name.size() >= kUnicodePrefixLength + 1 &&
      name.compare(0, kUnicodePrefixLength, kUnicodePrefix) == 0) {
    // Everything up to and including the first two colons goes.
    const size_t second = name.find(':', name.find(':') + 1);
    return name.substr(second + 1);
  }
  return name;
}

void RegisterUnicodeProtocol() {
  // Our opener needs the format library's custom-I/O calls.
  assert(lib::avio_alloc_context != nullptr && lib::avio_context_free != nullptr);
  gRegistered.store(true);
}

bool UnicodeProtocolRegistered() { return gRegistered.load(); }

}  // namespace qv
