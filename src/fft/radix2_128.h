// The structure of the 128-point radix-2 decimation-in-time transform,
// independent of the arithmetic of its butterflies.
//
// Positions are numbered 1..128, as the workbench lists them. The input is
// loaded in bit-reversed order: position p holds input sample r(p - 1),
// where r reverses the seven bits of its argument. Then seven stages run.
// Stage s (1..7) has half-span h = 2^(s-1) and G = 128 / 2^s groups; the
// groups g = 0..G-1 come in ascending order, and within a group the members
// m = 0..h-1. Butterfly (s, g, m) combines
//
//   the J member  j = 2h*g + m + 1  and  the K member  k = j + h,
//
// with twiddle entry n = m*G of a 64-entry table. After stage 7, position p
// holds bin p - 1.
//
// Two stage arrays take turns: stage 1 reads the loaded input and writes the
// first array, every later stage reads what the stage before wrote and
// writes the other array (stages 1, 3, 5, 7 write the first, 2, 4, 6 the
// second). Each stage writes every position of its output exactly once.
//
// The pieces here carry no arithmetic: a caller supplies the sample type and
// the butterfly, so the single-precision calculator and an emulation of the
// board's fixed-point transform walk the very same order.
#pragma once

#include <array>
#include <cstddef>

#include "core/onebased_array.h"
#include "core/sizes.h"

namespace brunsvoll {

inline constexpr int kStages128 = 7;

// The seven-bit reversal of x (0..127): r(1) = 64, r(2) = 32, r(3) = 96.
constexpr int BitReverse7(int x) {
  int r = 0;
  for (int bit = 0; bit < kStages128; ++bit) r |= ((x >> bit) & 1) << (kStages128 - 1 - bit);
  return r;
}

// One butterfly of the walk.
struct ButterflyStep {
  int stage;    // s, 1..7
  int group;    // g, 0..G-1
  int member;   // m, 0..h-1
  int j;        // J position, 1..128
  int k;        // K position, j + h
  int twiddle;  // twiddle entry n = m*G, 0..63
};

// Calls visit(step) for the 448 butterflies, stage by stage, in order.
template <class Visit>
constexpr void ForEachButterfly(Visit&& visit) {
  for (int s = 1; s <= kStages128; ++s) {
    const int h = 1 << (s - 1);
    const int groups = kFftSize >> s;
    for (int g = 0; g < groups; ++g) {
      for (int m = 0; m < h; ++m) {
        const int j = 2 * h * g + m + 1;
        visit(ButterflyStep{s, g, m, j, j + h, m * groups});
      }
    }
  }
}

template <class Sample>
using StageArray = OneBasedArray<Sample, kFftSize>;

// The input array: position p holds sample(r(p - 1)), where sample(i) gives
// input sample i (0..127), copied unchanged.
template <class Sample, class Source>
StageArray<Sample> LoadBitReversed(Source&& sample) {
  StageArray<Sample> loaded;
  for (int p = 1; p <= kFftSize; ++p) loaded[p] = sample(BitReverse7(p - 1));
  return loaded;
}

// Runs the seven stages on a loaded input and returns the array stage 7
// wrote. For every butterfly, in order,
//
//   butterfly(step, x[j], x[k], y[j], y[k])
//
// is called with the members read from the stage's input and the two places
// of its output to fill; before the first butterfly of stage s,
// before_stage(s) runs.
template <class Sample, class Butterfly, class BeforeStage>
StageArray<Sample> RunStages(const StageArray<Sample>& input, Butterfly&& butterfly,
                             BeforeStage&& before_stage) {
  std::array<StageArray<Sample>, 2> stage_arrays{};
  int current_stage = 0;
  ForEachButterfly([&](const ButterflyStep& step) {
    if (step.stage != current_stage) {
      current_stage = step.stage;
      before_stage(step.stage);
    }
    const StageArray<Sample>& x =
        step.stage == 1 ? input : stage_arrays[static_cast<std::size_t>(step.stage % 2)];
    StageArray<Sample>& y = stage_arrays[static_cast<std::size_t>((step.stage - 1) % 2)];
    butterfly(step, x[step.j], x[step.k], y[step.j], y[step.k]);
  });
  return stage_arrays[0];
}

template <class Sample, class Butterfly>
StageArray<Sample> RunStages(const StageArray<Sample>& input, Butterfly&& butterfly) {
  return RunStages(input, butterfly, [](int) {});
}

}  // namespace brunsvoll
