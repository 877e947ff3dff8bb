// The player's enumerations, events and the input it hands to a command-line host.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/Bitmap.h"

namespace qv {

class TCustomPlayer;

enum TPlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };
enum TAudioDriver { adDefault, adDirectSound, adWaveOut };
enum TVideoDriver { vdDefault, vdDirectDraw, vdGDI };

using TFileOpenEvent =
    std::function<void(TCustomPlayer* sender, std::int64_t duration, int frameWidth,
                       int frameHeight, int& screenWidth, int& screenHeight)>;
using TPositionEvent = std::function<void(TCustomPlayer* sender, std::int64_t pts)>;
using TStateEvent = std::function<void(TCustomPlayer* sender, TPlayState state)>;
using THookEvent = std::function<void(TCustomPlayer* sender, TBitmap& bitmap, std::int64_t pts)>;

// Keys and clicks on the player's own window (never on a host's), for a host without a
// toolkit of its own. Delivered in the play thread; the handler must not call the player.
struct TPlayerInput {
  enum TKind { ikKey, ikClick };
  TKind Kind = ikKey;
  int Key = 0;             // SDL key code for ikKey
  double XFraction = 0.0;  // 0..1 across the window for ikClick
};
using TInputEvent = std::function<void(TCustomPlayer* sender, const TPlayerInput& input)>;

// A snapshot for status lines and benchmarks.
struct TPlayerStatistics {
  bool Open = false;
  bool Waveform = false;        // the window shows the sound's waveform (no pictures)
  std::int64_t Position = -1;   // microseconds from the file's start, as last reported
  double AudioVideoDiff = 0.0;  // audio clock minus the shown picture's time, seconds
  bool HasAudioVideoDiff = false;
  std::int64_t DroppedPictures = 0;  // late pictures dropped at display plus skipped at decoding
  int AudioQueueBytes = 0, VideoQueuePackets = 0, VideoQueueBytes = 0, SubtitleQueuePackets = 0;
};

}  // namespace qv
