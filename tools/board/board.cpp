#include "tools/board/board.h"

namespace brunsvoll::board {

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
        if (byte == kFrameStart) {
          ReportJunk();
          state_ = State::kHeader;
          header_bytes_ = 0;
          header_[0] = header_[1] = 0;
        } else {
          ++junk_;
        }
        break;
      case State::kHeader: {
        std::uint32_t& field = header_[header_bytes_ / 4];
        field = field << 8 | byte;
        if (++header_bytes_ < 8) break;
        frame_ = Frame{header_[0], {}};
        count_ = header_[1];
        if (count_ > kMaxWords) {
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
        if (++word_bytes_ < 4) break;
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
    const std::size_t have = state_ == State::kHeader
                                 ? 1 + static_cast<std::size_t>(header_bytes_)
                                 : 9 + frame_.words.size() * 4 + static_cast<std::size_t>(word_bytes_);
    const std::size_t want = state_ == State::kHeader ? 9 : 9 + std::size_t{count_} * 4;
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

std::vector<std::uint8_t> Answer(const Frame& frame, std::vector<std::string>& reports) {
  if (frame.words.size() != kFftWords) {
    reports.push_back("a frame of " + std::to_string(frame.words.size()) +
                      " words was ignored: the board transforms frames of 128 words");
    return {};
  }
  return EncodeBins(BoardFft(std::span<const std::uint32_t, 128>(frame.words.data(), 128)));
}

std::vector<std::uint8_t> EncodeBins(const Bins& bins) {
  std::vector<std::uint8_t> out;
  out.reserve(1024);
  const auto put = [&out](std::int32_t value) {
    const std::uint32_t word = static_cast<std::uint32_t>(value) & 0x3FFFFu;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
  };
  for (int k = 0; k < 128; ++k) {
    put(bins.re[k]);
    put(bins.im[k]);
  }
  return out;
}

}  // namespace brunsvoll::board

namespace brunsvoll::board {
// PLACEHOLDER until the fft core's shared pieces land.
Bins BoardFft(std::span<const std::uint32_t, 128>) { return Bins{}; }
}  // namespace brunsvoll::board
