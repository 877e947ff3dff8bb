// The media probe: opens one media file at a time (or looks at an input someone else opened)
// and describes its container and streams, as records or as a text report. Never decodes.
// Used from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ProbeRecords.h"
#include "runtime/FFBaseComponent.h"
#include "runtime/LibraryPtr.h"
#include "runtime/MediaHeaders.h"

namespace qv {

class TCustomAVProbe : public TFFBaseComponent {
 public:
  TCustomAVProbe();
  ~TCustomAVProbe() override;

  // Opens and examines a file (UTF-8 name). FormatName forces the demuxer when not empty.
  // False with LastError on failure. Throws std::runtime_error ("LibAVCodec not loaded.", ...)
  // when a media library it needs is not loaded.
  bool LoadFile(const std::string& fileName, const std::string& formatName = {});
  // Recomputes the sizes, counts and first-stream indexes of the state.
  virtual void Refresh();
  // Examines an input opened by someone else; the probe never closes it. Throws like LoadFile.
  virtual void AttachContext(AVFormatContext* ctx);
  // Forgets the file; closes it when the probe opened it.
  virtual void CloseFile();

  // Every numeric field is -1 and the texts empty where nothing could be read.
  void GetFileStreamInfo(TFileStreamInfo& info);
  // Index < 0: the first stream of the kind.
  void GetAudioStreamInfo(int index, TAudioStreamInfo& info);
  void GetVideoStreamInfo(int index, TVideoStreamInfo& info);
  // The UTF-8 report, each line ended by CR LF; empty without a file.
  std::string FileInfoText();

  // The readable (UTF-8) name of the file being examined; empty without one.
  std::string FileName() const;
  std::string FormatName() const;
  std::string FormatLongName() const;
  const std::string& LastError() const { return lastError_; }

  AVFormatContext* Context() const { return context_; }
  bool Owned() const { return owned_ != nullptr; }
  const std::string& ForcedFormat() const { return forcedFormat_; }
  std::int64_t FileSize() const { return fileSize_; }
  int StreamCount() const { return streamCount_; }
  int ProgramCount() const { return programCount_; }
  int AudioStreamCount() const { return audioStreamCount_; }
  int VideoStreamCount() const { return videoStreamCount_; }
  int SubtitleStreamCount() const { return subtitleStreamCount_; }
  int FirstAudioStream() const { return firstAudioStream_; }
  int FirstVideoStream() const { return firstVideoStream_; }
  int FirstSubtitleStream() const { return firstSubtitleStream_; }

 protected:
  // Logs the text at the level of the library's number (24 warning, 16 error) with this
  // probe as sender, and keeps it as LastError.
  void ReportError(int libraryLevel, const std::string& text);

 private:
  void CheckLibraries() const;
  void ResetState();
  void ReleaseContext();
  // The stream the getter asked for, or null after reporting why not.
  AVStream* SelectStream(int index, AVMediaType type);

  AVFormatContext* context_ = nullptr;
  InputContextPtr owned_;  // set when context_ is ours
  std::string lastError_;
  std::string forcedFormat_;
  std::int64_t fileSize_ = -1;
  int streamCount_ = -1;
  int programCount_ = -1;
  int audioStreamCount_ = -1;
  int videoStreamCount_ = -1;
  int subtitleStreamCount_ = -1;
  int firstAudioStream_ = -1;
  int firstVideoStream_ = -1;
  int firstSubtitleStream_ = -1;
};

// The probe the application, the encoder component and the player create.
class TAVProbe : public TCustomAVProbe {
 public:
  using TCustomAVProbe::TCustomAVProbe;
};

}  // namespace qv
