/* The interface of a frame-hook library (option "vhook"): a shared library exporting, with
 * C linkage, "Process" (required), "Configure" (needed when arguments are given) and
 * "Release" (optional). Plain C so that hook libraries can include it. */
#ifndef QV_FRAME_HOOK_ABI_H
#define QV_FRAME_HOOK_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One picture: up to 4 planes and their line sizes in bytes. */
typedef struct TFrameHookPicture {
  uint8_t* data[4];
  int linesize[4];
} TFrameHookPicture;

/* argv[0] is the library name, argv[1..argc-1] its arguments, argv[argc] is null.
 * Stores the hook's context in *context; returns 0 on success. */
typedef int (*TFrameHookConfigure)(void** context, int argc, char* argv[]);
/* Changes the picture in place. pixelFormat is the media library's pixel format number;
 * pts is in microseconds. */
typedef void (*TFrameHookProcess)(void* context, TFrameHookPicture* picture, int pixelFormat,
                                  int width, int height, int64_t pts);
typedef void (*TFrameHookRelease)(void* context);

#ifdef __cplusplus
}
#endif

#endif
