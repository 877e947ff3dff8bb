// PNG through libpng's simplified write interface, which reads the BGR rows as they are.
#include <png.h>

#include <cstring>

#include "imaging/WriterSupport.h"
#include "imaging/Writers.h"

namespace qv::imaging {

bool WritePng(const TImageView& image, const std::string& path, std::string* error) {
  if (!detail::CheckImage(image, error)) return false;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_BGR;
  // The row stride counts components; ours are one byte each.
  const int ok =
      png_image_write_to_file(&png, path.c_str(), 0, image.pixels, image.stride, nullptr);
  std::string reason = png.message;
  png_image_free(&png);
  if (!ok) {
    detail::RemovePartial(path);
    return detail::Fail(error, "cannot write PNG \"" + path + "\": " + reason);
  }
  return true;
}

}  // namespace qv::imaging
