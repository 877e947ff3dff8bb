// The job's side of the frame chain and the previews.
#include "engine/job/CustomFFmpeg.h"

namespace qv {

// The chain gets the addresses of the job's hook handler and frame-hook flag, so a stopped hook
// clears them in the job itself.
AVFrame* TCustomFFmpeg::EnterFrameChain(AVFrame* decoded, std::int64_t pts) {
  return qv::EnterFrameChain(frameChain_,
                             {this, &DoCustomHook, &pending_.UsingFrameHooks, pending_.Deinterlace},
                             decoded, pts);
}

// The preview's frame number is the chain's count of pictures entered, not of pictures encoded.
void TCustomFFmpeg::PreviewPicture(const AVFrame* picture, std::int64_t pts) {
  previewer_.Preview(this, DoPreviewBitmap, PreviewInterval, picture, frameChain_.FrameCounter,
                     pts);
}

void TCustomFFmpeg::CheckVideoStreamCopy() const {
  qv::CheckVideoStreamCopy(static_cast<bool>(DoCustomHook), pending_.UsingFrameHooks,
                           previewer_.Flags());
}

}  // namespace qv
