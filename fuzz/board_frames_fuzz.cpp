// The virtual board's frame parser on any byte stream: the stream fed whole
// and the same stream fed in pieces of any sizes give the same frames and
// the same reports, and both agree with a second reading of the frame
// format. Every 128-word frame's answer is 1024 bytes of 18-bit values.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "tools/board/board.h"

namespace {

using brunsvoll::board::Frame;
using brunsvoll::board::FrameParser;

struct Parsed {
  std::vector<Frame> frames;
  std::vector<std::string> reports;
};

FUZZ_HARNESS bool Same(const std::vector<Frame>& a, const std::vector<Frame>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].address != b[i].address || a[i].words != b[i].words) return false;
  return true;
}

std::uint32_t BigEndian(const std::vector<std::uint8_t>& s, std::size_t at) {
  return std::uint32_t{s[at]} << 24 | std::uint32_t{s[at + 1]} << 16 |
         std::uint32_t{s[at + 2]} << 8 | s[at + 3];
}

// The format read once more, from the whole stream at once: 33 hex, two
// big-endian 32-bit header words (address, count), count words; bytes
// before a 33 form no frame; a count beyond an image's words drops the
// header; the line going quiet drops what is unfinished.
FUZZ_HARNESS Parsed SecondReading(const std::vector<std::uint8_t>& s) {
  Parsed p;
  std::size_t junk = 0;
  const auto report_junk = [&] {
    if (junk > 0)
      p.reports.push_back(std::to_string(junk) + (junk == 1 ? " byte" : " bytes") +
                          " that form no frame, ignored");
    junk = 0;
  };
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != 0x33) {
      ++junk;
      ++i;
      continue;
    }
    report_junk();
    if (s.size() - i < 9) {
      p.reports.push_back("an incomplete frame (" + std::to_string(s.size() - i) +
                          " of at least 9 bytes) was dropped");
      return p;
    }
    const std::uint32_t address = BigEndian(s, i + 1);
    const std::uint32_t count = BigEndian(s, i + 5);
    i += 9;
    if (count > brunsvoll::board_frame::kMaxWords) {
      p.reports.push_back("a frame header announced " + std::to_string(count) +
                          " words, more than an image can hold; its 9 bytes form no frame");
      continue;
    }
    if (s.size() - i < std::size_t{count} * 4) {
      p.reports.push_back("an incomplete frame (" + std::to_string(9 + s.size() - i) + " of " +
                          std::to_string(9 + std::size_t{count} * 4) + " bytes) was dropped");
      return p;
    }
    Frame f{address, {}};
    for (std::uint32_t w = 0; w < count; ++w) f.words.push_back(BigEndian(s, i + 4 * w));
    i += std::size_t{count} * 4;
    p.frames.push_back(std::move(f));
  }
  report_junk();
  return p;
}

void Take(FrameParser& parser, Parsed& into, std::span<const std::uint8_t> bytes) {
  for (auto& f : parser.Feed(bytes)) into.frames.push_back(std::move(f));
  for (auto& r : parser.TakeReports()) into.reports.push_back(std::move(r));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::uint32_t state = in.ConsumeIntegral<std::uint32_t>() | 1;
  const auto largest_piece = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::vector<std::uint8_t> stream = in.ConsumeRemainingBytes<std::uint8_t>();

  Parsed whole;
  FrameParser one;
  Take(one, whole, stream);
  one.Idle();
  Take(one, whole, {});

  // The same stream in pieces of 0 to largest_piece bytes, sizes drawn from
  // a small generator seeded by the input.
  Parsed pieces;
  FrameParser many;
  for (std::size_t at = 0; at < stream.size();) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const std::size_t n = std::min<std::size_t>(state % (largest_piece + 1), stream.size() - at);
    Take(many, pieces, std::span<const std::uint8_t>(stream.data() + at, n));
    at += n;
  }
  many.Idle();
  Take(many, pieces, {});

  FUZZ_CHECK(Same(whole.frames, pieces.frames), "the frames depend on the pieces");
  FUZZ_CHECK(whole.reports == pieces.reports, "the reports depend on the pieces");
  const Parsed expected = SecondReading(stream);
  FUZZ_CHECK(Same(whole.frames, expected.frames), std::to_string(whole.frames.size()) +
                                                      " frames instead of " +
                                                      std::to_string(expected.frames.size()));
  FUZZ_CHECK(whole.reports == expected.reports,
             (whole.reports.empty() ? std::string("no report") : whole.reports.back()) +
                 " / expected " +
                 (expected.reports.empty() ? std::string("no report") : expected.reports.back()));
  FUZZ_CHECK(!one.InFrame() && !many.InFrame(), "");

  for (const Frame& f : whole.frames) {
    std::vector<std::string> reports;
    const std::vector<std::uint8_t> answer = brunsvoll::board::Answer(f, reports);
    if (f.words.size() != brunsvoll::board_frame::kFftWords) {
      FUZZ_CHECK(answer.empty() && reports.size() == 1, "");
      continue;
    }
    FUZZ_CHECK(answer.size() == 1024 && reports.empty(), std::to_string(answer.size()));
    for (std::size_t w = 0; w < 1024; w += 4)
      FUZZ_CHECK(answer[w] == 0 && (answer[w + 1] & 0xFC) == 0, "a value beyond 18 bits");
  }
  return 0;
}
