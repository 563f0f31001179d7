/*
 * Turns received bytes into frames and a frame of 128 words into the bytes of its transform.
 * FrameParser keeps its place between calls of Feed, so a frame may arrive in pieces; once inside
 * a frame, a byte equal to the start byte counts as data, and only a full frame, a refused header
 * or Idle leads back to State::kStart. Answer then runs the transform and passes its bins to
 * EncodeBins. Problems are not raised as errors but gathered as sentences, in the parser's
 * reports_ or in the vector given to Answer.
 */
#include "tools/board/board.h"

#include "fft/butterfly.h"
#include "fft/radix2_128.h"
#include "fft/twiddle_table.h"

namespace brunsvoll::board {

namespace bf = board_frame;

// Called when a start byte arrives or the line goes quiet, so a run of stray bytes yields one
// report, not one per byte.
void FrameParser::ReportJunk() {
  if (junk_ == 0) return;
  reports_.push_back(std::to_string(junk_) + (junk_ == 1 ? " byte" : " bytes") +
                     " that form no frame, ignored");
  junk_ = 0;
}

std::vector<Frame> FrameParser::Feed(std::span<const std::uint8_t> bytes) {
  std::vector<Frame> frames;
  for (const std::uint8_t byte : bytes) {
    switch (state_) {
      case State::kStart:
        if (byte == bf::kStart) {
          ReportJunk();
          state_ = State::kHeader;
          header_bytes_ = 0;
          header_[0] = header_[1] = 0;
        } else {
          ++junk_;
        }
        break;
      case State::kHeader: {
        // Bytes 0 to 3 after the start byte fill the address and 4 to 7 the count, high byte
        // first: 00 00 00 80 gives 128.
        std::uint32_t& field = header_[static_cast<std::size_t>(header_bytes_) / bf::kWordBytes];
        field = field << 8 | byte;
        if (static_cast<std::size_t>(++header_bytes_) < bf::kHeaderBytes - 1) break;
        frame_ = Frame{header_[0], {}};
        count_ = header_[1];
        // Refused before reserve(), so a garbled count cannot ask for a huge allocation.
        if (count_ > bf::kMaxWords) {
          reports_.push_back("a frame header announced " + std::to_string(count_) +
                             " words, more than an image can hold; its 9 bytes form no frame");
          state_ = State::kStart;
        } else if (count_ == 0) {
          frames.push_back(std::move(frame_));
          state_ = State::kStart;
        } else {
          frame_.words.reserve(count_);
          word_ = 0;
          word_bytes_ = 0;
          state_ = State::kWords;
        }
        break;
      }
      case State::kWords:
        word_ = word_ << 8 | byte;
        if (static_cast<std::size_t>(++word_bytes_) < bf::kWordBytes) break;
        frame_.words.push_back(word_);
        word_ = 0;
        word_bytes_ = 0;
        if (frame_.words.size() == count_) {
          frames.push_back(std::move(frame_));
          state_ = State::kStart;
        }
        break;
    }
  }
  return frames;
}

void FrameParser::Idle() {
  if (state_ != State::kStart) {
    // With a count of 128, a stop after two words and three bytes reports 9 + 8 + 3 = 20 of 521
    // bytes; within the header the count is not complete, hence the words "at least".
    const std::size_t have = state_ == State::kHeader
                                 ? 1 + static_cast<std::size_t>(header_bytes_)
                                 : bf::kHeaderBytes + frame_.words.size() * bf::kWordBytes +
                                       static_cast<std::size_t>(word_bytes_);
    const std::size_t want = state_ == State::kHeader
                                 ? bf::kHeaderBytes
                                 : bf::kHeaderBytes + std::size_t{count_} * bf::kWordBytes;
    reports_.push_back("an incomplete frame (" + std::to_string(have) + " of " +
                       (state_ == State::kHeader ? std::string("at least ") : std::string()) +
                       std::to_string(want) + " bytes) was dropped");
    state_ = State::kStart;
  }
  ReportJunk();
}

std::vector<std::string> FrameParser::TakeReports() {
  std::vector<std::string> out;
  out.swap(reports_);
  return out;
}

std::vector<std::uint8_t> Answer(const Frame& frame, std::vector<std::string>& reports,
                                 Transform transform) {
  // The fixed-size span below requires exactly 128 words; the empty result makes CppEngine::Feed
  // add no answer.
  if (frame.words.size() != bf::kFftWords) {
    reports.push_back("a frame of " + std::to_string(frame.words.size()) +
                      " words was ignored: the board transforms frames of 128 words");
    return {};
  }
  return EncodeBins(transform(std::span<const std::uint32_t, 128>(frame.words.data(), 128)));
}

Bins BoardFft(std::span<const std::uint32_t, 128> words) {
  // The workbench's 128-point walk with the integer butterfly of "Calculate
  // butterfly" and the integer twiddles of "Calculate Twiddles"; every result
  // is held in 18 bits.
  const std::vector<IntComplex> twiddles = IntegerTwiddles128();
  const auto input = LoadBitReversed<IntComplex>([&words](int i) {
    const bf::Halves h = bf::SplitWord(words[static_cast<std::size_t>(i)]);
    return IntComplex{h.re, h.im};
  });
  const auto output = RunStages<IntComplex>(
      input, [&twiddles](const ButterflyStep& step, const IntComplex& j, const IntComplex& k,
                         IntComplex& top, IntComplex& bottom) {
        const ButterflyResult r =
            IntegerButterfly(j, k, twiddles[static_cast<std::size_t>(step.twiddle)]);
        // Wraps rather than saturates: 131072, one above the largest 18-bit value, becomes
        // -131072.
        top = {SignExtend18(r.top.re), SignExtend18(r.top.im)};
        bottom = {SignExtend18(r.bottom.re), SignExtend18(r.bottom.im)};
      });
  Bins bins;
  // The stage arrays count from 1, the bins from 0.
  for (int p = 1; p <= 128; ++p) {
    bins.re[p - 1] = output[p].re;
    bins.im[p - 1] = output[p].im;
  }
  return bins;
}

std::vector<std::uint8_t> EncodeBins(const Bins& bins) {
  std::vector<std::uint8_t> out;
  out.reserve(bf::kAnswerBytes);
  const auto put = [&out](std::int32_t value) {
    for (const std::uint8_t byte : bf::WordBytes(bf::FieldWord(value))) out.push_back(byte);
  };
  // Bin k starts at byte 8k, real word first, so bin 37's imaginary word begins at byte 300.
  for (int k = 0; k < 128; ++k) {
    put(bins.re[k]);
    put(bins.im[k]);
  }
  return out;
}

}  // namespace brunsvoll::board
