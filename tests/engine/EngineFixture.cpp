/*
 * Sets up a job over the real media libraries with every logger line recorded, and drives libx264
 * directly to read back what the job's video options did. SetUp registers a log callback that
 * appends to a mutex-guarded list, and the Logged and LoggedCount queries scan that list. TearDown
 * destroys the job before it detaches the callback. X264Settings applies the job's option holders
 * to a fresh codec context, opens it, encodes one grey frame, and extracts the settings text and
 * level from the packets that come out.
 */
#include "EngineFixture.h"

#include "TestSupport.h"
#include "runtime/CodecLock.h"
#include "runtime/LibraryEntries.h"
#include "runtime/LibraryPtr.h"

namespace qv::test {

void EngineTest::SetUp() {
  LoadEncoderLibraries();
  TFFLogger& logger = GetLogger();
  // Lines are delivered on whichever thread logs them, so the callback and the queries share
  // mutex_.
  logger.SetTriggerEventInMainThread(false);
  logger.SetLogLevel(llDebug);
  logger.SetOnLog([this](const void*, std::uint32_t, TLogLevel level, const std::string& msg) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, msg});
  });
  job = std::make_unique<TCustomFFmpeg>(20);
  job->ResetOptions();
}

void EngineTest::TearDown() {
  // The job is destroyed first, so lines it logs while shutting down still reach the callback.
  job.reset();
  GetLogger().SetOnLog(nullptr);
}

bool EngineTest::Logged(TLogLevel level, const std::string& text) const {
  std::lock_guard lock(mutex_);
  for (const TLine& l : lines_)
    if (l.Level == level && l.Text.find(text) != std::string::npos) return true;
  return false;
}

int EngineTest::LoggedCount(TLogLevel level) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  // Adds 0 or 1 per line from the comparison; the level must match exactly, so lines at other
  // levels never count.
  for (const TLine& l : lines_) n += l.Level == level;
  return n;
}

int EngineTest::LoggedCount(TLogLevel level, const std::string& text) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const TLine& l : lines_) n += l.Level == level && l.Text.find(text) != std::string::npos;
  return n;
}

namespace {

std::string SettingsIn(const AVPacket* pkt) {
  const std::string data(reinterpret_cast<const char*>(pkt->data), pkt->size);
  // Returns the text after the first "options: " up to the next NUL or the packet's end; +9 skips
  // the marker. Example: "..options: ref=1\0.." gives "ref=1", and a packet without the marker
  // gives "".
  const auto at = data.find("options: ");
  if (at == std::string::npos) return "";
  const auto end = data.find('\0', at);
  return data.substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 9);
}

int LevelIn(const AVPacket* pkt) {
  const std::string data(reinterpret_cast<const char*>(pkt->data), pkt->size);
  const auto at = data.find(std::string("\0\0\1\x67", 4));
  // Gives -1 when the four-byte pattern is absent or the packet ends before the byte six past
  // where the pattern starts.
  return at == std::string::npos || at + 6 >= data.size()
             ? -1
             : static_cast<unsigned char>(data[at + 6]);
}

}  // namespace

std::string X264Settings(const TCustomFFmpeg& job, int* level) {
  const AVCodec* codec = lib::avcodec_find_encoder_by_name("libx264");
  EXPECT_NE(codec, nullptr);
  if (codec == nullptr) return "";
  CodecContextPtr ctx(lib::avcodec_alloc_context3(codec));
  ctx->width = 64;
  ctx->height = 48;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->time_base = {1, 25};
  ctx->framerate = {25, 1};
  AVDictionary* raw = nullptr;
  // ApplyToCodec sets the options it recognises on the context and leaves the rest in raw for the
  // open call.
  EXPECT_GE(job.Holders()->ApplyToCodec(ctx.get(), htVideo,
                                        AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM,
                                        "libx264", &raw),
            0);
  DictionaryPtr options(raw);
  int opened;
  {
    std::lock_guard lock(CodecLock());
    // avcodec_open2 may replace the dictionary with one holding the entries it did not use, so
    // ownership passes out as a raw pointer and options takes the result back.
    raw = options.release();
    opened = lib::avcodec_open2(ctx.get(), codec, &raw);
    options.reset(raw);
  }
  EXPECT_GE(opened, 0);
  EXPECT_EQ(TOptionHolders::ReportRefused(options.get(), "libx264"), 0);
  if (opened < 0) return "";

  FramePtr frame(lib::av_frame_alloc());
  frame->width = ctx->width;
  frame->height = ctx->height;
  frame->format = ctx->pix_fmt;
  EXPECT_GE(lib::av_frame_get_buffer(frame.get(), 0), 0);
  // Luma has 48 rows and each 4:2:0 chroma plane has 24; writing 128 into every byte gives a flat
  // mid-grey picture.
  for (int plane = 0; plane < 3; ++plane)
    std::memset(frame->data[plane], 128,
                static_cast<std::size_t>(frame->linesize[plane]) * (plane ? 24 : 48));
  frame->pts = 0;
  EXPECT_GE(lib::avcodec_send_frame(ctx.get(), frame.get()), 0);
  // The null frame flushes the encoder, so the loop below drains packets until it reports end of
  // stream.
  EXPECT_GE(lib::avcodec_send_frame(ctx.get(), nullptr), 0);
  PacketPtr pkt(lib::av_packet_alloc());
  std::string settings;
  while (lib::avcodec_receive_packet(ctx.get(), pkt.get()) >= 0) {
    // Settings and level come from the first packet that carries the settings text; a packet
    // without it leaves settings empty, so the next packet is tried.
    if (settings.empty()) {
      settings = SettingsIn(pkt.get());
      if (level != nullptr) *level = LevelIn(pkt.get());
    }
    lib::av_packet_unref(pkt.get());
  }
  EXPECT_FALSE(settings.empty());
  return settings;
}

}  // namespace qv::test
