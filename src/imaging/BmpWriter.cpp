// BMP: a 14-byte file header, a 40-byte info header, then the rows bottom-up, each padded to
// a multiple of 4 bytes. All fields little-endian whatever the host.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "imaging/WriterSupport.h"
#include "imaging/Writers.h"

namespace qv::imaging {
namespace {

// Low byte first, as BMP stores all fields.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Lets every early return close the file.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WriteBmp(const TImageView& image, const std::string& path, std::string* error) {
  if (!detail::CheckImage(image, error)) return false;
  // Rows are padded to 4 bytes: width 5 gives 15 bytes, rounded up to 16.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
  const std::uint32_t dataBytes = rowBytes * static_cast<std::uint32_t>(image.height);
  const std::uint32_t offset = 14 + 40;

  std::vector<std::uint8_t> header;
  header.reserve(offset);
  header.push_back('B');
  header.push_back('M');
  // The file size: both headers plus the padded pixel rows.
  Put32(header, offset + dataBytes);
  Put32(header, 0);  // reserved
  Put32(header, offset);
  Put32(header, 40);
  Put32(header, static_cast<std::uint32_t>(image.width));
  Put32(header, static_cast<std::uint32_t>(image.height));  // positive: bottom-up rows
  Put16(header, 1);                                         // planes
  Put16(header, 24);                                        // bits per pixel
  Put32(header, 0);                                         // BI_RGB, uncompressed
  Put32(header, dataBytes);
  Put32(header, 2835);  // 72 dpi
  Put32(header, 2835);
  // Colours used and important, zero with no palette.
  Put32(header, 0);
  Put32(header, 0);

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return detail::Fail(error, detail::SystemError("cannot create", path));
  bool ok = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size();
  std::vector<std::uint8_t> row(rowBytes, 0);
  // BMP stores the bottom row first; the loop stops at the first failed write.
  for (int y = image.height - 1; ok && y >= 0; --y) {
    const std::uint8_t* src = image.Row(y);
    // Only width * 3 bytes are copied, so the padding keeps the zeros the buffer started with.
    std::copy(src, src + image.width * 3, row.begin());
    ok = std::fwrite(row.data(), 1, row.size(), file.get()) == row.size();
  }
  // release() hands the file to fclose so the deleter cannot close it again; a failing fclose,
  // where buffered data is flushed, counts as a write error.
  if (ok) ok = std::fclose(file.release()) == 0;
  if (!ok) {
    std::string reason = detail::SystemError("cannot write", path);
    detail::RemovePartial(path);
    return detail::Fail(error, reason);
  }
  return true;
}

}  // namespace qv::imaging
