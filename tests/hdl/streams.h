// Byte streams as a line brings them to the board, with the protocol's
// errors and the moments the line goes quiet, and what a board makes of one:
// its answers' bytes and the number of its reports of each kind. The RTL
// under Icarus (tb_stream.v) and the Verilated RTL engine are each held to
// what the C++ board's engine makes of the same streams.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tools/board/engine.h"

namespace brunsvoll::testing {

inline constexpr int kQuiet = 0x100;  // the line goes quiet
using Stream = std::vector<int>;

inline Stream Join(std::initializer_list<Stream> parts) {
  Stream s;
  for (const Stream& p : parts) s.insert(s.end(), p.begin(), p.end());
  return s;
}

inline Stream Header(std::uint32_t count, std::uint32_t address = 0x8000) {
  Stream s{0x33};
  for (const std::uint32_t v : {address, count})
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<int>(v >> shift & 0xFF));
  return s;
}

// `n` words of random samples (a start byte among them now and then).
inline Stream Words(std::size_t n, std::mt19937& random) {
  Stream s;
  for (std::size_t i = 0; i < 4 * n; ++i) s.push_back(static_cast<int>(random() % 256));
  return s;
}

inline Stream Junk(std::size_t n, std::mt19937& random) {
  Stream s;
  while (s.size() < n)
    if (const int b = static_cast<int>(random() % 256); b != 0x33) s.push_back(b);
  return s;
}

struct Outcome {
  std::vector<std::uint8_t> answers;
  int junk = 0, oversize = 0, ignored = 0, dropped = 0;
  int frames = 0;  // frames answered
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << o.answers.size() << " answer bytes of " << o.frames
             << " frames, reports: " << o.junk << " junk, " << o.oversize << " oversize, "
             << o.ignored << " ignored, " << o.dropped << " dropped";
}

// Counts a board's report lines by kind.
inline void CountReports(const std::vector<std::string>& reports, Outcome& o) {
  for (const std::string& r : reports) {
    if (r.find("that form no frame") != std::string::npos) o.junk += std::stoi(r);
    if (r.find("more than an image can hold") != std::string::npos) ++o.oversize;
    if (r.find("was ignored") != std::string::npos) ++o.ignored;
    if (r.find("incomplete frame") != std::string::npos) ++o.dropped;
  }
}

// What an engine makes of the stream, its bytes fed `piece` at a time (cut
// at every quiet moment too), the line going quiet at the end.
inline Outcome Play(board::Engine& engine, const Stream& stream, std::size_t piece = 1) {
  Outcome o;
  std::vector<std::uint8_t> bytes;
  const auto feed = [&] {
    for (const auto& answer : engine.Feed(bytes)) {
      o.answers.insert(o.answers.end(), answer.begin(), answer.end());
      ++o.frames;
    }
    bytes.clear();
  };
  for (const int token : stream) {
    if (token == kQuiet) {
      feed();
      engine.Idle();
      continue;
    }
    bytes.push_back(static_cast<std::uint8_t>(token));
    if (bytes.size() == piece) feed();
  }
  feed();
  engine.Idle();
  CountReports(engine.TakeReports(), o);
  return o;
}

// What the C++ board makes of the stream.
inline Outcome Board(const Stream& stream) {
  board::CppEngine engine;
  return Play(engine, stream);
}

struct StreamCase {
  const char* what;
  Stream stream;
};

// The protocol's errors one at a time, each followed by a good frame.
inline std::vector<StreamCase> ProtocolCases() {
  std::mt19937 r(30);
  const auto good = [&r] { return Join({Header(128), Words(128, r)}); };
  return {
      {"a frame alone", good()},
      {"bytes before a start byte", Join({Junk(7, r), good()})},
      {"a header over 2045 words, then a frame", Join({Header(2046), good()})},
      {"start bytes inside a header over the count are not searched",
       Join({Header(0xFFFFFFFF, 0x33333333), good()})},
      {"a frame of 2045 words is read to its end", Join({Header(2045), Words(2045, r), good()})},
      {"frames of 0, 3, 127 and 129 words are answered with nothing",
       Join({Header(0), Header(3), Words(3, r), Header(127), Words(127, r), Header(129),
             Words(129, r), good()})},
      {"a frame cut off in its header", Join({{0x33, 0x00, 0x00}, {kQuiet}, good()})},
      {"a frame cut off in its words",
       Join({Header(128), Words(50, r), {0x12, 0x34}, {kQuiet}, good()})},
      {"a quiet line with nothing begun", Join({Junk(3, r), {kQuiet}, {kQuiet}, good()})},
      {"a quiet line after a whole frame", Join({good(), {kQuiet}, good()})},
      {"three frames back to back", Join({good(), good(), good()})},
  };
}

// Sixty pieces of every kind at random: junk, headers over the count, frames
// of other counts, frames cut off, quiet moments and good frames.
inline Stream LongStream(unsigned seed) {
  std::mt19937 r(seed);
  Stream stream;
  for (int piece = 0; piece < 60; ++piece) {
    Stream p;
    switch (r() % 7) {
      case 0:
        p = Junk(1 + r() % 5, r);
        break;
      case 1:
        p = Header(2046 + r() % 100000);
        break;
      case 2: {
        const std::uint32_t n = r() % 200;
        p = Join({Header(n), Words(n, r)});
        break;
      }
      case 3:
        p = Join({Header(128), Words(r() % 128, r), {kQuiet}});
        break;
      case 4:
        p = {kQuiet};
        break;
      default:
        p = Join({Header(128, static_cast<std::uint32_t>(r())), Words(128, r)});
        break;
    }
    stream.insert(stream.end(), p.begin(), p.end());
  }
  return stream;
}

}  // namespace brunsvoll::testing
