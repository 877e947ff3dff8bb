/*
 * Builds and drives the filter graph of one encoding video stream. Build lays out src, an optional
 * crop, an optional scale, the user's filter text and the sink in that order, and any failure
 * empties the whole graph. Push hands pictures in by reference with microsecond pts. Pull takes
 * results out one at a time and rescales their pts back to microseconds. Call Push and Pull only
 * after a successful build; otherwise they return false and null.
 */
#include "FilterGraph.h"

#include <memory>

#include "runtime/LibraryPtr.h"
#include "runtime/StringFormat.h"

namespace qv {
namespace {

// Text for a library error code, falling back to the number when av_strerror knows none.
std::string ErrorText(int error) {
  char text[128] = {};
  if (lib::av_strerror(error, text, sizeof(text)) < 0)
    return Format("Error number %d occurred", error);
  return text;
}

// Adds a filter after *Last; returns the library's result.
int Append(AVFilterGraph* graph, AVFilterContext** last, const char* filter, const char* name,
           const std::string& args) {
  AVFilterContext* ctx = nullptr;
  int ret = lib::avfilter_graph_create_filter(&ctx, lib::avfilter_get_by_name(filter), name,
                                              args.c_str(), nullptr, graph);
  if (ret < 0) return ret;
  ret = lib::avfilter_link(*last, 0, ctx, 0);
  if (ret < 0) return ret;
  *last = ctx;
  return 0;
}

// One open pad for avfilter_graph_parse_ptr. The name is a library-allocated copy, so
// avfilter_inout_free can release it.
FilterInOutPtr Open(const char* name, AVFilterContext* ctx) {
  FilterInOutPtr io(lib::avfilter_inout_alloc());
  if (!io) return io;
  io->name = lib::av_strdup(name);
  io->filter_ctx = ctx;
  io->pad_idx = 0;
  io->next = nullptr;
  return io;
}

// Returns 0 or a negative library error. A failure leaves the graph partly built, which
// BuildFilterGraph then discards.
int Build(TVideoFilterGraph& g, const TFilterGraphSetup& s) {
  g.Graph.reset(lib::avfilter_graph_alloc());
  if (!g.Graph) return AVERROR(ENOMEM);
  AVFilterGraph* graph = g.Graph.get();

  // An unset or invalid aspect is passed as 0/1, so the source reports an unknown aspect rather
  // than rejecting the arguments.
  const AVRational sar =
      s.SampleAspect.num > 0 && s.SampleAspect.den > 0 ? s.SampleAspect : AVRational{0, 1};
  std::string srcArgs = Format("video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=%d/%d",
                               s.InputWidth, s.InputHeight, s.InputPixFmt, sar.num, sar.den);
  // frame_rate is added only when known; the source takes its default otherwise.
  if (s.FrameRate.num > 0 && s.FrameRate.den > 0)
    srcArgs += Format(":frame_rate=%d/%d", s.FrameRate.num, s.FrameRate.den);
  int ret = lib::avfilter_graph_create_filter(&g.Source, lib::avfilter_get_by_name("buffer"), "src",
                                              srcArgs.c_str(), nullptr, graph);
  if (ret < 0) return ret;
  g.Sink = lib::avfilter_graph_alloc_filter(graph, lib::avfilter_get_by_name("buffersink"),
                                            "ffmpeg_output");
  if (g.Sink == nullptr) return AVERROR(ENOMEM);
  const int only[] = {s.EncoderPixFmt, AV_PIX_FMT_NONE};
  ret = lib::av_opt_set_bin(g.Sink, "pix_fmts", reinterpret_cast<const std::uint8_t*>(only),
                            sizeof(only[0]), AV_OPT_SEARCH_CHILDREN);
  if (ret < 0) return ret;
  ret = lib::avfilter_init_str(g.Sink, nullptr);
  if (ret < 0) return ret;

  AVFilterContext* last = g.Source;
  // The crop keeps what lies inside the bands; the scale then makes the encoder's size.
  const int croppedWidth = s.InputWidth - s.CropLeft - s.CropRight;
  const int croppedHeight = s.InputHeight - s.CropTop - s.CropBottom;
  if (s.CropActive) {
    ret = Append(
        graph, &last, "crop", "crop",
        Format("w=%d:h=%d:x=%d:y=%d:exact=1", croppedWidth, croppedHeight, s.CropLeft, s.CropTop));
    if (ret < 0) return ret;
  }
  // Scaling is added only when the size after cropping differs from the encoder's. For example,
  // 720x576 cropped by 8 top and bottom gives 720x560, and an encoder at 640x480 then gets a
  // scale. 720x560 would get none.
  if (croppedWidth != s.EncoderWidth || croppedHeight != s.EncoderHeight) {
    ret = Append(graph, &last, "scale", "scale",
                 Format("w=%d:h=%d:flags=0x%X", s.EncoderWidth, s.EncoderHeight, s.ScalerFlags));
    if (ret < 0) return ret;
  }
  // These options reach the scalers the library inserts on its own, such as the one converting to
  // the sink's format, so they use the same flags as our scale.
  graph->scale_sws_opts = lib::av_strdup(Format("flags=0x%X", s.ScalerFlags).c_str());
  if (graph->scale_sws_opts == nullptr) return AVERROR(ENOMEM);

  if (!s.Filters.empty()) {
    // Our last filter feeds the text's "in"; the text's "out" feeds the sink.
    AVFilterInOut* outputs = Open("in", last).release();
    AVFilterInOut* inputs = Open("out", g.Sink).release();
    if (outputs == nullptr || inputs == nullptr)
      ret = AVERROR(ENOMEM);
    else
      ret = lib::avfilter_graph_parse_ptr(graph, s.Filters.c_str(), &inputs, &outputs, nullptr);
    // Both lists are freed whether parsing succeeded or not; the parser leaves only unused entries
    // in them.
    lib::avfilter_inout_free(&inputs);
    lib::avfilter_inout_free(&outputs);
    if (ret < 0) return ret;
  } else {
    ret = lib::avfilter_link(last, 0, g.Sink, 0);
    if (ret < 0) return ret;
  }
  ret = lib::avfilter_graph_config(graph, nullptr);
  if (ret < 0) return ret;
  g.Output.reset(lib::av_frame_alloc());
  return g.Output ? 0 : AVERROR(ENOMEM);
}

}  // namespace

bool BuildFilterGraph(TVideoFilterGraph& graph, const TFilterGraphSetup& setup, int* outWidth,
                      int* outHeight, std::string* lastError) {
  const int ret = Build(graph, setup);
  if (ret < 0) {
    // Clears the partial graph, so Push and Pull see no Graph and fail at once.
    graph = TVideoFilterGraph{};
    if (lastError != nullptr) *lastError = ErrorText(ret);
    return false;
  }
  if (outWidth != nullptr) *outWidth = lib::av_buffersink_get_w(graph.Sink);
  if (outHeight != nullptr) *outHeight = lib::av_buffersink_get_h(graph.Sink);
  return true;
}

bool PushFilterGraph(TVideoFilterGraph& graph, const AVFrame* picture, std::int64_t pts) {
  if (!graph.Graph) return false;
  if (picture == nullptr) {
    // Closed at the end of the last picture, not at its start: pictures added after the end
    // (tpad) begin there.
    if (pts == AV_NOPTS_VALUE)
      return lib::av_buffersrc_add_frame_flags(graph.Source, nullptr, 0) >= 0;
    return lib::av_buffersrc_close(graph.Source, pts, 0) >= 0;
  }
  FramePtr in(lib::av_frame_alloc());
  if (!in || lib::av_frame_ref(in.get(), picture) < 0) return false;
  // Only the reference gets the caller's pts; the caller's frame is left as it was.
  in->pts = pts;
  return lib::av_buffersrc_add_frame_flags(graph.Source, in.get(), 0) >= 0;
}

AVFrame* PullFilterGraph(TVideoFilterGraph& graph) {
  if (!graph.Graph) return nullptr;
  AVFrame* out = graph.Output.get();
  // The previous pulled picture is released here, which is why it stays valid only until the next
  // call.
  lib::av_frame_unref(out);
  if (lib::av_buffersink_get_frame(graph.Sink, out) < 0) return nullptr;
  // A filter may change the time base (a rate change); the caller counts in microseconds.
  const AVRational tb = lib::av_buffersink_get_time_base(graph.Sink);
  // A 1/25 time base with pts 50 becomes 2000000 microseconds. A sink already at 1/1000000 is left
  // as it is.
  if (out->pts != AV_NOPTS_VALUE && (tb.num != 1 || tb.den != AV_TIME_BASE))
    out->pts = lib::av_rescale_q(out->pts, tb, AVRational{1, AV_TIME_BASE});
  return out;
}

}  // namespace qv
