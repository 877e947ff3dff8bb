/*
 * Shared helpers for the picture writers, plus the step from a picture type to its writer and its
 * file extension. CheckImage and Fail give each writer its false-with-reason result, SystemError
 * builds the text after a failed system call, and RemovePartial deletes what a failed write left.
 * WritePicture sends each TPictureType to its writer.
 */
#include "imaging/WriterSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "imaging/Writers.h"

namespace qv::imaging {
namespace detail {

bool CheckImage(const TImageView& image, std::string* error) {
  if (!image.Valid()) return Fail(error, "empty or invalid picture");
  return true;
}

// Reads errno at the moment of the call, so it has to run straight after the failing call, before
// anything else can change errno.
std::string SystemError(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

void RemovePartial(const std::string& path) { std::remove(path.c_str()); }

}  // namespace detail

const char* PictureExtension(TPictureType type) {
  switch (type) {
    case TPictureType::Bmp:
      return "bmp";
    case TPictureType::Jpg:
      return "jpg";
    case TPictureType::Gif:
      return "gif";
    case TPictureType::Png:
      return "png";
  }
  // Reached only for a value outside the four enumerators, such as one cast from an integer; it
  // falls back to the bitmap extension.
  return "bmp";
}

bool WritePicture(TPictureType type, const TImageView& image, const std::string& path,
                  std::string* error) {
  switch (type) {
    case TPictureType::Bmp:
      return WriteBmp(image, path, error);
    case TPictureType::Jpg:
      return WriteJpeg(image, path, error);
    case TPictureType::Gif:
      return WriteGif(image, path, error);
    case TPictureType::Png:
      return WritePng(image, path, error);
  }
  return detail::Fail(error, "unknown picture type");
}

}  // namespace qv::imaging
