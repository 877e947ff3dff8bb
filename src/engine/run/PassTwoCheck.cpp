#include "PassTwoCheck.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/StringFormat.h"

namespace qv {
namespace {

// Encoders whose second pass reads stats_in with the library's own rate control.
bool OwnRateControl(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_H261:
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_H263P:
    case AV_CODEC_ID_FLV1:
    case AV_CODEC_ID_MSMPEG4V2:
    case AV_CODEC_ID_MSMPEG4V3:
    case AV_CODEC_ID_WMV1:
    case AV_CODEC_ID_WMV2:
    case AV_CODEC_ID_RV10:
    case AV_CODEC_ID_RV20:
    case AV_CODEC_ID_MJPEG:
    case AV_CODEC_ID_AMV:
    case AV_CODEC_ID_SPEEDHQ:
      return true;
    default:
      return false;
  }
}

// The fewest bits the statistics allow: every picture at the largest quantiser its type may
// take, plus the bits no quantiser changes (motion vectors, headers). -1 when the text is
// not a first-pass log.
double FewestBits(const AVCodecContext* ctx, const char* stats, int* pictures) {
  const double lambdaMax = (ctx->qmax > 0 ? ctx->qmax : 31) * double{FF_QP2LAMBDA};
  double total = 0;
  *pictures = 0;
  for (const char* p = stats; *p != 0;) {
    const char* end = std::strchr(p, ';');
    if (end == nullptr) break;
    int in = 0, out = 0, type = 0, q = 0, itex = 0, ptex = 0, mv = 0, misc = 0;
    if (std::sscanf(p, " in:%d out:%d type:%d q:%d itex:%d ptex:%d mv:%d misc:%d", &in, &out, &type,
                    &q, &itex, &ptex, &mv, &misc) != 8 ||
        q <= 0)
      return -1;
    double largest = lambdaMax;
    if (type == AV_PICTURE_TYPE_I)
      largest = lambdaMax * std::fabs(ctx->i_quant_factor) + ctx->i_quant_offset;
    if (type == AV_PICTURE_TYPE_B)
      largest = lambdaMax * std::fabs(ctx->b_quant_factor) + ctx->b_quant_offset;
    total +=
        static_cast<double>(q) * (static_cast<double>(itex) + ptex + 1) / std::max(largest, 1.0) +
        mv + misc;
    ++*pictures;
    p = end + 1;
  }
  return *pictures > 0 ? total : -1;
}

void Silent(void*, int, const char*, va_list) {}

// Opens the encoder in a child process: true when it opened, false when it refused or
// crashed. The child shares nothing it can damage and leaves without running any exit code.
bool OpensInChild(AVCodecContext* ctx, const AVCodec* codec, const AVDictionary* options) {
  const pid_t child = fork();
  if (child < 0) return true;  // no trial possible: the bound above has to do
  if (child == 0) {
    lib::av_log_set_callback(&Silent);  // the logger's lock may have been held by another thread
    AVDictionary* opts = nullptr;
    lib::av_dict_copy(&opts, options, 0);
    const int code = lib::avcodec_open2(ctx, codec, &opts) >= 0 ? 0 : 1;
    // The raw call: _exit's sanitizer hook (the leak check) would stop the world in a child
    // that is only a copy of one thread.
    ::syscall(SYS_exit_group, code);
  }
  // Opening reads the statistics only: a child still busy after 20 s is stuck on a lock it
  // inherited, not refusing.
  int status = 0;
  for (int waited = 0; waited < 2000; ++waited) {
    const pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r < 0) return true;
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return true;
}

}  // namespace

std::string PassTwoRefusal(AVCodecContext* ctx, const AVCodec* codec, const AVDictionary* options) {
  if ((ctx->flags & AV_CODEC_FLAG_PASS2) == 0 || ctx->stats_in == nullptr ||
      !OwnRateControl(codec->id))
    return "";
  int pictures = 0;
  const double fewest = FewestBits(ctx, ctx->stats_in, &pictures);
  const double frameSeconds = ctx->framerate.num > 0 && ctx->framerate.den > 0
                                  ? av_q2d(av_inv_q(ctx->framerate))
                                  : av_q2d(ctx->time_base);
  if (fewest > 0 && ctx->bit_rate > 0 && frameSeconds > 0) {
    const double needed = fewest / (pictures * frameSeconds);
    if (static_cast<double>(ctx->bit_rate) < needed)
      return Format(
          "Bit rate %lld bit/s is too low for the second pass of this video: it needs at least "
          "%lld bit/s",
          static_cast<long long>(ctx->bit_rate), static_cast<long long>(std::ceil(needed)));
  }
  if (!OpensInChild(ctx, codec, options))
    return Format("Bit rate %lld bit/s is too low for the second pass of this video",
                  static_cast<long long>(ctx->bit_rate));
  return "";
}

}  // namespace qv
