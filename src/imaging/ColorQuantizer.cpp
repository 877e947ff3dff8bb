/*
 * Turns a B,G,R picture into a palette and per-pixel indices. A picture with few enough colours
 * keeps them exactly; otherwise pixels are counted into 32768 bins of 5-bit R, G, B and the
 * non-empty bins are split into boxes by repeated cuts at the pixel median along each box's widest
 * channel. Each box's pixel mean becomes a palette entry, and each bin maps to the entry nearest
 * its own mean, which need not be its box's entry. Boxes are contiguous ranges of the bins vector,
 * and a split re-sorts only the range it cuts, so the other boxes stay valid.
 */
#include "imaging/ColorQuantizer.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace qv::imaging {
namespace {

constexpr int kBins = 1 << 15;

// Packs the top 5 bits as R<<10 | G<<5 | B; e.g. R 255, G 0, B 8 gives 31<<10 | 1 = 31745.
int BinOf(const std::uint8_t* bgr) {
  return ((bgr[2] >> 3) << 10) | ((bgr[1] >> 3) << 5) | (bgr[0] >> 3);
}

struct Bin {
  std::array<int, 3> key;  // 5-bit R, G, B
  std::uint64_t count;
  std::array<std::uint64_t, 3> sum;  // of the 8-bit R, G, B of its pixels
  // Rounded mean; count is nonzero for every bin kept.
  std::array<std::uint8_t, 3> Mean() const {
    return {static_cast<std::uint8_t>((sum[0] + count / 2) / count),
            static_cast<std::uint8_t>((sum[1] + count / 2) / count),
            static_cast<std::uint8_t>((sum[2] + count / 2) / count)};
  }
};

struct Box {
  std::size_t begin, end;  // range of bins
  std::uint64_t count = 0;
  int longest = 0;  // channel with the widest range
  int range = 0;    // that range, in 5-bit steps
};

void Measure(Box& box, const std::vector<Bin>& bins) {
  std::array<int, 3> lo{31, 31, 31}, hi{0, 0, 0};
  box.count = 0;
  for (std::size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], bins[i].key[c]);
      hi[c] = std::max(hi[c], bins[i].key[c]);
    }
    box.count += bins[i].count;
  }
  // Starting at -1 makes a box whose channels are all flat report range 0 on channel 0; ties keep
  // the lower channel.
  box.range = -1;
  for (int c = 0; c < 3; ++c) {
    if (hi[c] - lo[c] > box.range) {
      box.range = hi[c] - lo[c];
      box.longest = c;
    }
  }
}

// Gives up as soon as a colour beyond maxColors appears, leaving out partly filled; indices follow
// first appearance, and maxColors of at most 256 keeps them in a byte.
bool ExactPalette(const TImageView& image, int maxColors, TPalettedImage& out) {
  std::unordered_map<std::uint32_t, std::uint8_t> seen;
  out.indices.resize(static_cast<std::size_t>(image.width) * image.height);
  std::size_t k = 0;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* p = image.Row(y);
    for (int x = 0; x < image.width; ++x, p += 3) {
      const std::uint32_t rgb = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
      auto it = seen.find(rgb);
      if (it == seen.end()) {
        if (static_cast<int>(seen.size()) == maxColors) return false;
        it = seen.emplace(rgb, static_cast<std::uint8_t>(seen.size())).first;
        out.palette.push_back({p[2], p[1], p[0]});
      }
      out.indices[k++] = it->second;
    }
  }
  return true;
}

}  // namespace

TPalettedImage Quantize(const TImageView& image, int maxColors) {
  maxColors = std::clamp(maxColors, 1, 256);
  TPalettedImage out;
  if (ExactPalette(image, maxColors, out)) return out;
  // Drops what the failed exact pass left behind.
  out = {};

  std::vector<Bin> all(kBins);
  for (int i = 0; i < kBins; ++i) all[i] = {{i >> 10, (i >> 5) & 31, i & 31}, 0, {0, 0, 0}};
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* p = image.Row(y);
    for (int x = 0; x < image.width; ++x, p += 3) {
      Bin& b = all[BinOf(p)];
      ++b.count;
      // Sums are kept in R, G, B order while the pixel bytes are B, G, R.
      b.sum[0] += p[2];
      b.sum[1] += p[1];
      b.sum[2] += p[0];
    }
  }
  std::vector<Bin> bins;
  for (const Bin& b : all)
    if (b.count) bins.push_back(b);

  std::vector<Box> boxes{{0, bins.size()}};
  Measure(boxes[0], bins);
  while (static_cast<int>(boxes.size()) < maxColors) {
    // Split the box whose pixels spread the most: many pixels over a wide range.
    Box* pick = nullptr;
    std::uint64_t best = 0;
    for (Box& box : boxes) {
      // A single bin or a flat box cannot be split; when none is left the loop breaks, so the
      // palette may stay below maxColors.
      if (box.end - box.begin < 2 || box.range == 0) continue;
      const std::uint64_t score = box.count * static_cast<std::uint64_t>(box.range);
      if (!pick || score > best) pick = &box, best = score;
    }
    if (!pick) break;
    const int c = pick->longest;
    std::sort(bins.begin() + static_cast<std::ptrdiff_t>(pick->begin),
              bins.begin() + static_cast<std::ptrdiff_t>(pick->end),
              [c](const Bin& a, const Bin& b) { return a.key[c] < b.key[c]; });
    // Example: bin counts 5, 1, 1 give half 3; the first bin already exceeds it, so the cut is
    // moved to begin + 1 and both sides keep at least one bin.
    std::uint64_t half = pick->count / 2, run = 0;
    std::size_t cut = pick->begin;
    while (cut < pick->end - 1 && run + bins[cut].count <= half) run += bins[cut++].count;
    if (cut == pick->begin) cut = pick->begin + 1;
    Box upper{cut, pick->end};
    pick->end = cut;
    // Measured before push_back, which may reallocate boxes and leave pick dangling.
    Measure(*pick, bins);
    Measure(upper, bins);
    boxes.push_back(upper);
  }

  for (const Box& box : boxes) {
    std::array<std::uint64_t, 4> sum{0, 0, 0, 0};
    for (std::size_t i = box.begin; i < box.end; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += bins[i].sum[c];
      sum[3] += bins[i].count;
    }
    out.palette.push_back({static_cast<std::uint8_t>((sum[0] + sum[3] / 2) / sum[3]),
                           static_cast<std::uint8_t>((sum[1] + sum[3] / 2) / sum[3]),
                           static_cast<std::uint8_t>((sum[2] + sum[3] / 2) / sum[3])});
  }

  // Each bin maps to the palette entry nearest to the mean colour of its pixels.
  std::vector<std::uint8_t> map(kBins, 0);
  // Squared distance; on ties the lower palette index wins.
  for (const Bin& b : bins) {
    const auto mean = b.Mean();
    int bestIndex = 0, bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < out.palette.size(); ++i) {
      int d = 0;
      for (int c = 0; c < 3; ++c) {
        const int e = int{mean[c]} - int{out.palette[i][c]};
        d += e * e;
      }
      if (d < bestDistance) bestDistance = d, bestIndex = static_cast<int>(i);
    }
    map[(b.key[0] << 10) | (b.key[1] << 5) | b.key[2]] = static_cast<std::uint8_t>(bestIndex);
  }
  out.indices.reserve(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* p = image.Row(y);
    for (int x = 0; x < image.width; ++x, p += 3) out.indices.push_back(map[BinOf(p)]);
  }
  return out;
}

}  // namespace qv::imaging
