/*
 * Deinterlaces one picture into a caller-supplied frame at once. A private pp graph is used when
 * it accepts the format, and a byte filter of its own otherwise. The graph is built lazily and
 * rebuilt when size or format changes or after a push or pull fails. Broken records that building
 * failed, so the byte filter handles that size and format. Pictures pass through by reference and
 * the result is copied into the caller's planes.
 */
#include "Deinterlace.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "runtime/StringFormat.h"

namespace qv {
namespace {

// Size, format and Broken are recorded before anything can fail. A failed build therefore leaves
// Broken true for exactly this picture shape, and Deinterlace only retries when the shape changes
// or Graph is empty.
bool Build(TDeinterlacer& state, const AVFrame* picture) {
  state.Graph.reset(lib::avfilter_graph_alloc());
  state.Source = state.Sink = nullptr;
  state.Width = picture->width;
  state.Height = picture->height;
  state.PixFmt = picture->format;
  state.Broken = true;
  AVFilterGraph* graph = state.Graph.get();
  if (graph == nullptr) return false;
  // Only formats the deinterlacer takes as they are: no silent conversion.
  graph->disable_auto_convert = AVFILTER_AUTO_CONVERT_NONE;

  const std::string args =
      Format("video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=1/1", picture->width,
             picture->height, picture->format);
  AVFilterContext* pp = nullptr;
  // Both filters are created before any link. A null result from avfilter_get_by_name makes
  // creation fail, and that counts as a refused format.
  if (lib::avfilter_graph_create_filter(&state.Source, lib::avfilter_get_by_name("buffer"), "src",
                                        args.c_str(), nullptr, graph) < 0 ||
      lib::avfilter_graph_create_filter(&pp, lib::avfilter_get_by_name("pp"), "deinterlace",
                                        "subfilters=fd", nullptr, graph) < 0)
    return false;
  state.Sink =
      lib::avfilter_graph_alloc_filter(graph, lib::avfilter_get_by_name("buffersink"), "out");
  // A sink list of one format, ended by AV_PIX_FMT_NONE. Since auto-conversion is off,
  // configuration fails for any format pp cannot take unchanged.
  const int only[] = {picture->format, AV_PIX_FMT_NONE};
  if (state.Sink == nullptr ||
      lib::av_opt_set_bin(state.Sink, "pix_fmts", reinterpret_cast<const std::uint8_t*>(only),
                          sizeof(only[0]), AV_OPT_SEARCH_CHILDREN) < 0 ||
      lib::avfilter_init_str(state.Sink, nullptr) < 0)
    return false;
  if (lib::avfilter_link(state.Source, 0, pp, 0) < 0 ||
      lib::avfilter_link(pp, 0, state.Sink, 0) < 0 ||
      lib::avfilter_graph_config(graph, nullptr) < 0)
    return false;
  // Output survives rebuilds and is allocated only once per deinterlacer.
  if (!state.Output) state.Output.reset(lib::av_frame_alloc());
  state.Broken = state.Output == nullptr;
  return !state.Broken;
}

// The same filter for the 8-bit formats the library's deinterlacer refuses (RGB, packed or
// planar): every byte of an odd row becomes (-1 4 2 4 -1)/8 of its column, rows past the
// edges repeating the edge row. Components are interleaved per pixel, so filtering bytes down
// a column filters each component. False for other formats.
bool DeinterlaceBytes(const AVFrame* picture, AVFrame* out) {
  const AVPixFmtDescriptor* desc =
      lib::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
  if (desc == nullptr || desc->nb_components == 0 ||
      (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL)) !=
          0)
    return false;
  std::array<int, 4> step{};  // bytes per pixel of each plane; 0: no such plane
  for (int c = 0; c < desc->nb_components; ++c) {
    const AVComponentDescriptor& comp = desc->comp[c];
    if (comp.depth != 8 || comp.shift != 0) return false;
    step[comp.plane] = comp.step;
  }
  const bool rgb = (desc->flags & AV_PIX_FMT_FLAG_RGB) != 0;
  // Plane indices come from the component descriptors. The loop stops at the first plane no
  // component uses.
  for (int p = 0; p < 4 && step[p] != 0; ++p) {
    const bool chroma = !rgb && (p == 1 || p == 2);
    // Rounds up for subsampled chroma: a height of 5 with log2_chroma_h 1 gives -((-5)>>1) = 3
    // rows. RGB planes always use the full size.
    const int rows = chroma ? -((-picture->height) >> desc->log2_chroma_h) : picture->height;
    const int bytes =
        (chroma ? -((-picture->width) >> desc->log2_chroma_w) : picture->width) * step[p];
    const std::uint8_t* src = picture->data[p];
    const int stride = picture->linesize[p];
    auto row = [&](int y) {
      return src + static_cast<std::ptrdiff_t>(std::clamp(y, 0, rows - 1)) * stride;
    };
    for (int y = 0; y < rows; ++y) {
      std::uint8_t* dst = out->data[p] + static_cast<std::ptrdiff_t>(y) * out->linesize[p];
      // Even rows are copied unchanged; only odd rows are rebuilt from their neighbours.
      if (y % 2 == 0) {
        std::copy_n(row(y), bytes, dst);
        continue;
      }
      const std::uint8_t *a = row(y - 2), *b = row(y - 1), *c = row(y), *d = row(y + 1),
                         *e = row(y + 2);
      // The taps sum to 8 and +4 rounds to nearest. For a flat column of 100:
      // (-100+400+200+400-100+4)>>3 = 100. Clamping stops overshoot near edges from wrapping.
      for (int x = 0; x < bytes; ++x)
        dst[x] = static_cast<std::uint8_t>(
            std::clamp((-a[x] + 4 * b[x] + 2 * c[x] + 4 * d[x] - e[x] + 4) >> 3, 0, 255));
    }
  }
  return true;
}

}  // namespace

bool Deinterlace(TDeinterlacer& state, const AVFrame* picture, AVFrame* out) {
  // The first call, and any call after a reset, finds no Graph and builds one.
  if (!state.Graph || state.Width != picture->width || state.Height != picture->height ||
      state.PixFmt != picture->format) {
    Build(state, picture);
  }
  // Build's result is not checked here; Broken decides the path.
  if (state.Broken) return DeinterlaceBytes(picture, out);

  // The picture stays the caller's; the graph works on its own reference.
  FramePtr in(lib::av_frame_alloc());
  if (!in || lib::av_frame_ref(in.get(), picture) < 0) return false;
  // The graph never sees real timestamps, so any pts works and only one picture is in flight.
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
  lib::av_image_copy(out->data, out->linesize, const_cast<const std::uint8_t**>(result->data),
                     result->linesize, static_cast<AVPixelFormat>(result->format), result->width,
                     result->height);
  // Releases the graph's picture so the next pull can fill Output again.
  lib::av_frame_unref(result);
  return true;
}

}  // namespace qv
