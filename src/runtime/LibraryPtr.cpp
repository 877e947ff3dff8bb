/*
 * Deleters that need the codec lock or LibraryIO, kept out of the header.
 */
#include "LibraryPtr.h"

#include "CodecLock.h"
#include "LibraryIO.h"

namespace qv {

void TCodecContextFree::operator()(AVCodecContext* ctx) const {
  TCodecLockGuard lock;
  lib::avcodec_free_context(&ctx);
}

void TInputFileClose::operator()(AVFormatContext* ctx) const { LibraryCloseInput(&ctx); }

void TIOContextClose::operator()(AVIOContext* pb) const { LibraryCloseIO(&pb); }

// Closes the written file through LibraryIO first, since freeing the context leaves pb open.
void TOutputFileClose::operator()(AVFormatContext* ctx) const {
  if (ctx->pb != nullptr) LibraryCloseIO(&ctx->pb);
  lib::avformat_free_context(ctx);
}

}  // namespace qv
