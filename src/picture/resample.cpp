#include "picture/resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace picture {
namespace {

constexpr double kLobes = 3;

double sinc(double x) {
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos(double x) { return std::abs(x) < kLobes ? sinc(x) * sinc(x / kLobes) : 0; }

// The input samples [lo, hi] that output sample i draws on, cut to the picture. The filter is
// widened by the shrinking factor (stretch), so that it also removes the detail the smaller
// picture cannot hold.
struct Window {
  int lo, hi;
  double centre, stretch;
};

Window window(int i, int in, int out) {
  const double scale = static_cast<double>(in) / out;
  const double stretch = std::max(scale, 1.0);
  const double centre = (i + 0.5) * scale - 0.5;
  const double reach = kLobes * stretch;
  const int lo = std::max(0, static_cast<int>(std::floor(centre - reach)) + 1);
  const int hi = std::min(in - 1, static_cast<int>(std::ceil(centre + reach)) - 1);
  return {lo, hi, centre, stretch};
}

// The most input samples one output sample draws on; a side kept as it is copies.
int taps_for(int in, int out) {
  if (in == out) return 1;
  int taps = 1;
  for (int i = 0; i < out; ++i) {
    const Window w = window(i, in, out);
    taps = std::max(taps, w.hi - w.lo + 1);
  }
  return taps;
}

// Rounded to the nearest; the filter's overshoot beyond 0 and 255 is cut off.
std::uint32_t channel(float v) { return static_cast<std::uint32_t>(std::clamp(v + 0.5F, 0.0F, 255.0F)); }

}  // namespace

// Every output sample gets the same number of weights, zero beyond its window; a window at the
// far end starts earlier instead, so that no tap reads past the last input sample.
bool Resampler::Axis::prepare(int in, int out) {
  taps = taps_for(in, out);
  first = try_make_block<int>(static_cast<std::size_t>(out));
  count = try_make_block<int>(static_cast<std::size_t>(out));
  weights = try_make_block<float>(static_cast<std::size_t>(out) * static_cast<std::size_t>(taps));
  if (!first || !count || !weights) return false;
  for (int i = 0; i < out; ++i) {
    float* w = weights.get() + static_cast<std::size_t>(i) * taps;
    std::fill_n(w, taps, 0.0F);
    if (in == out) {
      first[i] = i;
      count[i] = 1;
      w[0] = 1;
      continue;
    }
    const Window win = window(i, in, out);
    first[i] = std::min(win.lo, in - taps);
    count[i] = win.hi - first[i] + 1;
    double sum = 0;
    for (int j = win.lo; j <= win.hi; ++j) sum += lanczos((j - win.centre) / win.stretch);
    for (int j = win.lo; j <= win.hi; ++j)
      w[j - first[i]] = static_cast<float>(lanczos((j - win.centre) / win.stretch) / sum);
  }
  return true;
}

std::uint64_t Resampler::bytes_needed(int in_width, int in_height, int out_width, int out_height) {
  const std::uint64_t across = static_cast<std::uint64_t>(taps_for(in_width, out_width));
  const std::uint64_t down = static_cast<std::uint64_t>(taps_for(in_height, out_height));
  const std::uint64_t iw = static_cast<std::uint64_t>(in_width), ow = static_cast<std::uint64_t>(out_width),
                      oh = static_cast<std::uint64_t>(out_height);
  return ow * (2 * sizeof(int) + across * sizeof(float)) + oh * (2 * sizeof(int) + down * sizeof(float)) +
         (iw + down * ow) * sizeof(Vec) + down * sizeof(const Vec*) + ow * sizeof(std::uint32_t);
}

bool Resampler::start(int in_width, int in_height, int out_width, int out_height) {
  in_width_ = in_width;
  in_height_ = in_height;
  out_width_ = out_width;
  out_height_ = out_height;
  rows_in_ = next_out_ = 0;
  if (!across_.prepare(in_width, out_width) || !down_.prepare(in_height, out_height)) return false;
  const std::size_t ow = static_cast<std::size_t>(out_width), taps = static_cast<std::size_t>(down_.taps);
  input_ = try_make_block<Vec>(static_cast<std::size_t>(in_width));
  ring_ = try_make_block<Vec>(taps * ow);
  sources_ = try_make_block<const Vec*>(taps);
  output_ = try_make_block<std::uint32_t>(ow);
  return input_ && ring_ && sources_ && output_;
}

void Resampler::take(const std::uint32_t* row) {
  if (rows_in_ >= in_height_) return;
  Vec* in = input_.get();
  for (int x = 0; x < in_width_; ++x) {
    const std::uint32_t p = row[x];
    in[x] = Vec{static_cast<float>(p & 0xFF), static_cast<float>(p >> 8 & 0xFF), static_cast<float>(p >> 16 & 0xFF), 0};
  }
  Vec* dst = ring_.get() + static_cast<std::size_t>(rows_in_ % down_.taps) * out_width_;
  for (int i = 0; i < out_width_; ++i) {
    const Vec* src = in + across_.first[i];
    const float* w = across_.weights.get() + static_cast<std::size_t>(i) * across_.taps;
    Vec sum = src[0] * w[0];
    for (int k = 1, n = across_.count[i]; k < n; ++k) sum += src[k] * w[k];
    dst[i] = sum;
  }
  ++rows_in_;
}

bool Resampler::ready() const {
  return next_out_ < out_height_ && rows_in_ >= down_.first[next_out_] + down_.count[next_out_];
}

const std::uint32_t* Resampler::produce() {
  // Only the rows that are in: the ring's other rows may hold anything.
  const int taps = down_.taps, first = down_.first[next_out_], count = down_.count[next_out_];
  const float* w = down_.weights.get() + static_cast<std::size_t>(next_out_) * taps;
  const Vec** src = sources_.get();
  for (int k = 0; k < count; ++k) src[k] = ring_.get() + static_cast<std::size_t>((first + k) % taps) * out_width_;
  std::uint32_t* out = output_.get();
  for (int x = 0; x < out_width_; ++x) {
    Vec sum = src[0][x] * w[0];
    for (int k = 1; k < count; ++k) sum += src[k][x] * w[k];
    out[x] = 0xFF000000u | channel(sum[2]) << 16 | channel(sum[1]) << 8 | channel(sum[0]);
  }
  ++next_out_;
  return out;
}

}  // namespace picture
