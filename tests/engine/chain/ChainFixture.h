// Real decoded pictures for the frame-chain tests, and ways to compare pictures.
#pragma once

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "runtime/LibraryPtr.h"

namespace qv::test {

class ChainTest : public EngineTest {
 protected:
  // The first Count pictures of the video stream of a fixture (or of a file given by its
  // full path), as decoded.
  static std::vector<FramePtr> Decode(const std::string& fixture, int count);
  // A picture converted to another format and size.
  static FramePtr Converted(const AVFrame* picture, AVPixelFormat format, int width, int height,
                            int flags = SWS_BICUBIC);
  // A deep copy with its own buffers.
  static FramePtr CopyOf(const AVFrame* picture);
  // An empty picture with buffers.
  static FramePtr NewPicture(AVPixelFormat format, int width, int height);

  // Sample of plane 0 (8-bit formats).
  static int Y(const AVFrame* picture, int x, int y) {
    return picture->data[0][y * picture->linesize[0] + x];
  }
  // Peak signal-to-noise ratio of one plane of two pictures of the same format and size
  // (infinity when equal).
  static double Psnr(const AVFrame* a, const AVFrame* b, int plane);
  static bool SamePlane(const AVFrame* a, const AVFrame* b, int plane);
  // The region of plane 0 of Big starting at (X, Y) equals plane 0 of Small.
  static bool SameRegion(const AVFrame* big, int x, int y, const AVFrame* small);
};

}  // namespace qv::test
