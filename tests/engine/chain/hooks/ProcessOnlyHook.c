/* A frame-hook library with "Process" alone: it takes no arguments. */
#include "engine/chain/FrameHookAbi.h"

void Process(void* context, TFrameHookPicture* picture, int pixelFormat, int width, int height,
             int64_t pts) {
  (void)context;
  (void)pixelFormat;
  (void)pts;
  for (int y = 0; y < height; ++y) picture->data[0][(long)y * picture->linesize[0] + width / 2] = 0;
}
