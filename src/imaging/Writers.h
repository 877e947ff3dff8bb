// The snapshot writers: one small writer per picture type.
#pragma once

#include <string>

#include "imaging/ImageView.h"

namespace qv::imaging {

// An uncompressed 24-bit bottom-up bitmap file.
bool WriteBmp(const TImageView& image, const std::string& path, std::string* error);
// A baseline JPEG at the library's default quality (libjpeg-turbo).
bool WriteJpeg(const TImageView& image, const std::string& path, std::string* error);
// A lossless 8-bit RGB PNG (libpng).
bool WritePng(const TImageView& image, const std::string& path, std::string* error);
// A GIF with a palette of at most 256 colours chosen for this picture by median cut (giflib).
bool WriteGif(const TImageView& image, const std::string& path, std::string* error);

enum class TPictureType { Bmp, Jpg, Gif, Png };

// The file extension of a type, without the dot ("bmp", "jpg", "gif", "png").
const char* PictureExtension(TPictureType type);
bool WritePicture(TPictureType type, const TImageView& image, const std::string& path,
                  std::string* error);

}  // namespace qv::imaging
