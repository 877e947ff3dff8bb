/*
 * Deinterlaces one video picture at a time through a small filter graph: a buffer source, the pp
 * filter with its fd subfilter, and a buffer sink, kept in a TDeinterlacer between calls. The
 * graph is built on first use. It is rebuilt when width, height or pixel format change, or after a
 * push or pull fails. The result is copied into the caller's frame.
 */
#include "Deinterlace.h"

#include "runtime/StringFormat.h"

namespace qv {
namespace {

bool Build(TDeinterlacer& state, const AVFrame* picture) {
  state.Graph.reset(lib::avfilter_graph_alloc());
  state.Source = state.Sink = nullptr;
  state.Width = picture->width;
  state.Height = picture->height;
  state.PixFmt = picture->format;
  // Broken stays true until every step succeeds. So if a build fails after the graph was
  // allocated, later pictures of the same size and format fail without another build.
  state.Broken = true;
  AVFilterGraph* graph = state.Graph.get();
  if (graph == nullptr) return false;
  // Only formats the deinterlacer takes as they are: no silent conversion.
  graph->disable_auto_convert = AVFILTER_AUTO_CONVERT_NONE;

  const std::string args = Format("video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=1/1",
                                  picture->width, picture->height, picture->format);
  AVFilterContext* pp = nullptr;
  if (lib::avfilter_graph_create_filter(&state.Source, lib::avfilter_get_by_name("buffer"), "src", args.c_str(),
                                        nullptr, graph) < 0 ||
      lib::avfilter_graph_create_filter(&pp, lib::avfilter_get_by_name("pp"), "deinterlace", "subfilters=fd",
                                        nullptr, graph) < 0)
    return false;
  state.Sink = lib::avfilter_graph_alloc_filter(graph, lib::avfilter_get_by_name("buffersink"), "out");
  // Only the first entry's bytes are passed, which limits the sink to the picture's own format.
  const int only[] = {picture->format, AV_PIX_FMT_NONE};
  if (state.Sink == nullptr ||
      lib::av_opt_set_bin(state.Sink, "pix_fmts", reinterpret_cast<const std::uint8_t*>(only), sizeof(only[0]),
                          AV_OPT_SEARCH_CHILDREN) < 0 ||
      lib::avfilter_init_str(state.Sink, nullptr) < 0)
    return false;
  if (lib::avfilter_link(state.Source, 0, pp, 0) < 0 || lib::avfilter_link(pp, 0, state.Sink, 0) < 0 ||
      lib::avfilter_graph_config(graph, nullptr) < 0)
    return false;
  if (!state.Output) state.Output.reset(lib::av_frame_alloc());
  state.Broken = state.Output == nullptr;
  return !state.Broken;
}

}  // namespace

bool Deinterlace(TDeinterlacer& state, const AVFrame* picture, AVFrame* out) {
  if (!state.Graph || state.Width != picture->width || state.Height != picture->height ||
      state.PixFmt != picture->format) {
    if (!Build(state, picture)) return false;
  }
  if (state.Broken) return false;

  // The picture stays the caller's; the graph works on its own reference.
  FramePtr in(lib::av_frame_alloc());
  if (!in || lib::av_frame_ref(in.get(), picture) < 0) return false;
  // Every picture enters with pts 0; the result's timestamp is not used.
  in->pts = 0;
  if (lib::av_buffersrc_add_frame_flags(state.Source, in.get(), 0) < 0) {
    state.Graph.reset();  // rebuilt for the next picture
    return false;
  }
  AVFrame* result = state.Output.get();
  if (lib::av_buffersink_get_frame(state.Sink, result) < 0) {
    state.Graph.reset();
    return false;
  }
  // out must already hold buffers for the picture's size and format. The graph's output frame is
  // then unreferenced so it can be reused on the next call.
  lib::av_image_copy(out->data, out->linesize, const_cast<const std::uint8_t**>(result->data), result->linesize,
                     static_cast<AVPixelFormat>(result->format), result->width, result->height);
  lib::av_frame_unref(result);
  return true;
}

}  // namespace qv
