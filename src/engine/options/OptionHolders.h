// The option holders of a job: library objects with default values that keep every option
// set through the generic path, so that the streams and files created later receive them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "runtime/LibraryPtr.h"

namespace qv {

// The media types of the codec holders, in the order the generic path tries them.
enum THolderType { htVideo, htAudio, htData, htSubtitle, htAttachment };
inline constexpr int kHolderTypeCount = 5;

// Encoders (and the muxer) pending when an option is set; private options are looked up in
// their classes.
struct TPendingEncoders {
  std::string Video, Audio, Subtitle, Format;
};

enum class TOptionResult { Set, Rejected, NotFound };

class TOptionHolders {
 public:
  // Throws FFmpegException when the library cannot create a holder.
  explicit TOptionHolders(int scalerFlags);

  // One option through the generic path (holders in the order video, audio, data,
  // subtitle, attachment, then format, scaler, the pending encoders' and muxer's private
  // options, then the a/v/s retry without the first letter). Rejections are logged.
  TOptionResult Set(const std::string& name, const std::string& value,
                    const TPendingEncoders& pending);

  // The names of every option set, in the order set (repeats kept once).
  const std::vector<std::string>& Names() const { return names_; }
  // The names set on one holder.
  const std::vector<std::string>& CodecNames(THolderType type) const { return codecNames_[type]; }

  AVCodecContext* Codec(THolderType type) const { return codecs_[type].get(); }
  AVFormatContext* Format() const { return format_.get(); }
  // The scaler flags the generic path left (sws_flags), the only scaler option a run uses.
  int ScalerFlags() const { return scalerFlags_; }

  // Copies every option set on the holder of that type that carries all of Flags onto a
  // new codec context; the encoder's private options for Encoder go into *privateOptions
  // for avcodec_open2. Returns 0 or the first library error.
  int ApplyToCodec(AVCodecContext* target, THolderType type, int flags, const std::string& encoder,
                   AVDictionary** privateOptions) const;
  // The same for a new format context: generic options carrying Flags, and the private
  // options kept for its muxer name into *privateOptions.
  int ApplyToFormat(AVFormatContext* target, int flags, const std::string& muxer,
                    AVDictionary** privateOptions) const;

  // Private options accepted for an encoder or a muxer (null when none kept).
  const AVDictionary* PrivateOptions(const std::string& owner) const;
  // Logs, at llWarning, every entry an encoder or muxer left unused in the private options
  // handed to it; returns their number.
  static int ReportRefused(const AVDictionary* leftovers, const std::string& owner);

 private:
  struct TPrivateSet {
    std::string Owner;  // encoder or muxer name
    DictionaryPtr Options;
    CodecContextPtr Probe;         // an encoder context that validates values
    FormatContextPtr FormatProbe;  // a muxer context that validates values
  };

  TOptionResult SetOnCodecHolders(const std::string& name, const std::string& value);
  TOptionResult SetOnScaler(const std::string& name, const std::string& value);
  TOptionResult SetPrivate(const std::string& name, const std::string& value,
                           const TPendingEncoders& pending);
  TPrivateSet* PrivateSetFor(const std::string& owner, bool muxer);
  void Record(const std::string& name);
  void RecordCodec(THolderType type, const std::string& name);

  std::array<CodecContextPtr, kHolderTypeCount> codecs_;
  FormatContextPtr format_;
  int scalerFlags_;
  std::vector<std::string> names_;
  std::array<std::vector<std::string>, kHolderTypeCount> codecNames_;
  std::vector<std::string> formatNames_, scalerNames_;
  std::vector<TPrivateSet> private_;
};

}  // namespace qv
