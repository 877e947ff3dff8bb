// GIF through giflib: one image, a global colour map sized to the next power of two.
#include <gif_lib.h>

#include <memory>

#include "imaging/ColorQuantizer.h"
#include "imaging/WriterSupport.h"
#include "imaging/Writers.h"

namespace qv::imaging {
namespace {

struct MapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// GifErrorString can return null for a code it does not know.
std::string GifError(const std::string& path, int code) {
  const char* text = GifErrorString(code);
  return "cannot write GIF \"" + path + "\": " + (text ? text : "unknown error");
}

}  // namespace

bool WriteGif(const TImageView& image, const std::string& path, std::string* error) {
  if (!detail::CheckImage(image, error)) return false;
  const TPalettedImage quantized = Quantize(image);
  // The smallest power of two holding the palette, at least 2 entries: 5 colours give 3 bits and 8
  // entries.
  int bits = 1;
  while ((1 << bits) < static_cast<int>(quantized.palette.size())) ++bits;
  std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(1 << bits, nullptr));
  if (!map) return detail::Fail(error, "out of memory");
  for (int i = 0; i < map->ColorCount; ++i) {
    // Entries beyond the palette repeat its last colour.
    const auto& rgb = quantized.palette[std::min<std::size_t>(i, quantized.palette.size() - 1)];
    map->Colors[i] = GifColorType{rgb[0], rgb[1], rgb[2]};
  }

  int code = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &code);
  if (!gif) return detail::Fail(error, detail::SystemError("cannot create", path));
  // One global map, background index 0, a single non-interlaced image with no local map.
  bool ok = EGifPutScreenDesc(gif, image.width, image.height, bits, 0, map.get()) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < image.height; ++y) {
    // The cast only suits EGifPutLine's non-const parameter; each row is width indices, top-down.
    auto* line = const_cast<GifPixelType*>(quantized.indices.data() +
                                           static_cast<std::size_t>(y) * image.width);
    ok = EGifPutLine(gif, line, image.width) == GIF_OK;
  }
  // Read now, because closing frees gif.
  if (!ok) code = gif->Error;
  // EGifCloseFile frees `gif` whatever it returns.
  int closeCode = 0;
  // A close error replaces the code only when nothing failed earlier, so the first error is
  // reported.
  if (EGifCloseFile(gif, &closeCode) != GIF_OK && ok) {
    ok = false;
    code = closeCode;
  }
  if (!ok) {
    detail::RemovePartial(path);
    return detail::Fail(error, GifError(path, code));
  }
  return true;
}

}  // namespace qv::imaging
