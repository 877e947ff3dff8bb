// JPEG through libjpeg-turbo, baseline at the library's default quality. libjpeg reports fatal
// errors through a callback that must not return; it jumps back to Compress, whose frame holds
// no C++ object that a jump could skip.
#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "imaging/WriterSupport.h"
#include "imaging/Writers.h"

namespace qv::imaging {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  manager->pub.format_message(info, manager->message);
  std::longjmp(manager->jump, 1);
}

void Silent(j_common_ptr) {}

// Returns true on success; on failure the library's text is in manager.message.
bool Compress(const TImageView& image, std::FILE* file, ErrorManager& manager) {
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&manager.pub);
  manager.pub.error_exit = ErrorExit;
  manager.pub.output_message = Silent;
  manager.message[0] = '\0';
  if (setjmp(manager.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.Row(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool WriteJpeg(const TImageView& image, const std::string& path, std::string* error) {
  if (!detail::CheckImage(image, error)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return detail::Fail(error, detail::SystemError("cannot create", path));
  ErrorManager manager;
  const bool compressed = Compress(image, file, manager);
  const bool flushed = std::ferror(file) == 0;
  std::string reason = compressed ? detail::SystemError("cannot write", path)
                                  : "cannot write JPEG \"" + path + "\": " + manager.message;
  const bool closed = std::fclose(file) == 0;
  if (compressed && flushed && closed) return true;
  detail::RemovePartial(path);
  return detail::Fail(error, reason);
}

}  // namespace qv::imaging
