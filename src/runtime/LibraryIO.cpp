/*
 * Opens media inputs and I/O contexts by name. A name that starts with the unicode prefix gets a
 * context built on this file's own read, write and seek callbacks over a POSIX file descriptor,
 * and every other name goes to libavformat. The descriptor lives in a TUnicodeFile that the
 * context carries as its opaque pointer from OpenUnicodeIO until LibraryCloseIO reclaims it. Both
 * close functions tell the two kinds apart by the seek callback, so each context is freed by
 * whoever opened it.
 */
#include "LibraryIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "LibraryEntries.h"
#include "UnicodeProtocol.h"

namespace qv {
namespace {

constexpr int kIOBufferSize = 64 * 1024;

struct TUnicodeFile {
  int fd = -1;
};

// The name must be longer than the prefix; the bare prefix is left to libavformat.
bool IsUnicodeName(const std::string& name) {
  return name.size() > kUnicodePrefixLength &&
         name.compare(0, kUnicodePrefixLength, kUnicodePrefix) == 0;
}

// A zero-byte read is reported as AVERROR_EOF, and an interrupted read is retried.
int ReadPacket(void* opaque, uint8_t* buf, int size) {
  auto* file = static_cast<TUnicodeFile*>(opaque);
  for (;;) {
    const ssize_t n = ::read(file->fd, buf, static_cast<size_t>(size));
    if (n > 0) return static_cast<int>(n);
    if (n == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

int WritePacket(void* opaque, uint8_t* buf, int size) {
  auto* file = static_cast<TUnicodeFile*>(opaque);
  int written = 0;
  // Short writes are resumed until all size bytes are out, so success returns size.
  while (written < size) {
    const ssize_t n = ::write(file->fd, buf + written, static_cast<size_t>(size - written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return AVERROR(errno);
    }
    written += static_cast<int>(n);
  }
  return written;
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<TUnicodeFile*>(opaque);
  // AVSEEK_FORCE is dropped; AVSEEK_SIZE answers the file size without moving the offset, and
  // other whence values go to lseek unchanged.
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) {
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) return AVERROR(errno);
    return st.st_size;
  }
  const off_t pos = ::lseek(file->fd, offset, whence);
  return pos < 0 ? AVERROR(errno) : pos;
}

bool IsOurs(const AVIOContext* pb) { return pb != nullptr && pb->seek == &SeekPacket; }

int OpenUnicodeIO(AVIOContext** pb, const std::string& libraryName, int flags) {
  const std::string path = FromLibraryFileName(libraryName);
  int mode = O_RDONLY;
  // READ_WRITE holds the write bit too, so it is tested before WRITE alone.
  if ((flags & AVIO_FLAG_READ_WRITE) == AVIO_FLAG_READ_WRITE)
    mode = O_RDWR | O_CREAT | O_TRUNC;
  else if (flags & AVIO_FLAG_WRITE)
    mode = O_WRONLY | O_CREAT | O_TRUNC;
  const int fd = ::open(path.c_str(), mode | O_CLOEXEC, 0666);
  if (fd < 0) return AVERROR(errno);

  auto* buffer = static_cast<unsigned char*>(lib::av_malloc(kIOBufferSize));
  auto file = std::make_unique<TUnicodeFile>();
  file->fd = fd;
  AVIOContext* ctx = nullptr;
  if (buffer != nullptr)
    ctx = lib::avio_alloc_context(buffer, kIOBufferSize, (flags & AVIO_FLAG_WRITE) ? 1 : 0,
                                  file.get(), &ReadPacket, &WritePacket, &SeekPacket);
  // Failure of either allocation frees the buffer and the descriptor, and the unique_ptr frees the
  // TUnicodeFile.
  if (ctx == nullptr) {
    lib::av_free(buffer);
    ::close(fd);
    return AVERROR(ENOMEM);
  }
  file.release();  // owned by the context's opaque until LibraryCloseIO
  *pb = ctx;
  return 0;
}

}  // namespace

int LibraryOpenIO(AVIOContext** pb, const std::string& libraryName, int flags,
                  const AVIOInterruptCB* interrupt, AVDictionary** options) {
  *pb = nullptr;
  if (libraryName.empty()) return AVERROR(ENAMETOOLONG);
  if (IsUnicodeName(libraryName)) return OpenUnicodeIO(pb, libraryName, flags);
  return lib::avio_open2(pb, libraryName.c_str(), flags, interrupt, options);
}

int LibraryCloseIO(AVIOContext** pb) {
  if (*pb == nullptr) return 0;
  if (!IsOurs(*pb)) return lib::avio_closep(pb);
  AVIOContext* ctx = *pb;
  *pb = nullptr;
  if (ctx->write_flag) lib::avio_flush(ctx);
  int result = ctx->error;
  std::unique_ptr<TUnicodeFile> file(static_cast<TUnicodeFile*>(ctx->opaque));
  // A close error is reported only when the context held no earlier error.
  if (::close(file->fd) != 0 && result >= 0) result = AVERROR(errno);
  // Frees ctx->buffer rather than the buffer first allocated, since the context may have replaced
  // it.
  lib::av_freep(&ctx->buffer);
  lib::avio_context_free(&ctx);
  return result;
}

int LibraryOpenInput(AVFormatContext** ctx, const std::string& libraryName,
                     const AVInputFormat* format, AVDictionary** options) {
  if (libraryName.empty()) {
    if (*ctx != nullptr) lib::avformat_free_context(*ctx);
    *ctx = nullptr;
    return AVERROR(ENAMETOOLONG);
  }
  if (!IsUnicodeName(libraryName))
    return lib::avformat_open_input(ctx, libraryName.c_str(), format, options);

  if (*ctx == nullptr) *ctx = lib::avformat_alloc_context();
  if (*ctx == nullptr) return AVERROR(ENOMEM);
  AVIOContext* pb = nullptr;
  int r = OpenUnicodeIO(&pb, libraryName, AVIO_FLAG_READ);
  if (r < 0) {
    lib::avformat_free_context(*ctx);
    *ctx = nullptr;
    return r;
  }
  (*ctx)->pb = pb;
  (*ctx)->flags |= AVFMT_FLAG_CUSTOM_IO;
  r = lib::avformat_open_input(ctx, libraryName.c_str(), format, options);
  // On failure the library has freed the context but never a caller's own I/O.
  if (r < 0) LibraryCloseIO(&pb);
  return r;
}

void LibraryCloseInput(AVFormatContext** ctx) {
  if (*ctx == nullptr) return;
  // pb is taken before closing, because avformat_close_input frees the context and nulls *ctx.
  AVIOContext* pb = IsOurs((*ctx)->pb) ? (*ctx)->pb : nullptr;
  lib::avformat_close_input(ctx);
  LibraryCloseIO(&pb);
}

}  // namespace qv
