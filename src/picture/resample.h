// Shrinking a picture while its rows arrive, with a Lanczos-3 filter in sRGB values.
#pragma once

#include <cstdint>

#include "picture/block.h"

namespace picture {

// A separable shrinker of 0xFFRRGGBB rows: each input row is filtered across into a small ring
// of rows as it comes, and an output row is filtered down as soon as the rows it needs are in.
// It holds the filtered rows one output row needs and one input row, never the whole input.
class Resampler {
 public:
  // Prepares shrinking in_width x in_height to out_width x out_height (each output side from 1 to
  // the input's); false when there is no memory. Allocates only here.
  bool start(int in_width, int in_height, int out_width, int out_height);

  // What start allocates for these sizes, for the memory check before it.
  static std::uint64_t bytes_needed(int in_width, int in_height, int out_width, int out_height);

  // Feeds the next input row (in_width pixels, in order); then calls emit(y, row) for each output
  // row it completes, in order. The row holds out_width pixels, valid during the call.
  template <class Emit>
  void push(const std::uint32_t* row, Emit&& emit) {
    take(row);
    while (ready()) {
      const int y = next_out_;
      emit(y, produce());
    }
  }

 private:
  using Vec = float __attribute__((vector_size(16)));  // blue, green, red, unused

  // The filter of one direction: for each output sample, taps weights from its first input sample,
  // of which only the first count may be other than zero.
  struct Axis {
    int taps = 0;
    Block<int> first, count;
    Block<float> weights;
    bool prepare(int in, int out);
  };

  void take(const std::uint32_t* row);
  bool ready() const;
  const std::uint32_t* produce();

  int in_width_ = 0, in_height_ = 0, out_width_ = 0, out_height_ = 0;
  Axis across_, down_;
  Block<Vec> input_;           // the row being filtered across
  Block<Vec> ring_;            // down_.taps rows filtered across, input row r at r % down_.taps
  Block<const Vec*> sources_;  // the ring's rows in the order one output row needs them
  Block<std::uint32_t> output_;
  int rows_in_ = 0, next_out_ = 0;
};

}  // namespace picture
