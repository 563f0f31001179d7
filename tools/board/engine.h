// The board's engine: what turns the bytes from the line into answers. The
// board program (main.cpp) owns the line, its pacing and its silences, and
// hands the engine every byte it reads and every moment the line goes quiet;
// the engine cuts the bytes into frames and answers each frame of 128 words
// with its 1024 bytes (docs/board-protocol.md). Two engines answer:
//
//   CppEngine   the frame parser and a transform in C++ (BoardFft, or one
//               that plays a fault of the arithmetic: fault_play.h)
//   RtlEngine   the board's RTL (hdl/) as a Verilated model, fed on its byte
//               streams (tools/board/rtl/rtl_engine.h)
//
// What happens to an answer after the engine (a fault of the line, a bit
// flipped) is the program's, so it acts on any engine's answer alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/board/board.h"

namespace brunsvoll::board {

class Engine {
 public:
  virtual ~Engine() = default;
  // The bytes just read from the line, in order, however the line split
  // them; the answers they complete, in order, 1024 bytes each.
  virtual std::vector<std::vector<std::uint8_t>> Feed(std::span<const std::uint8_t> bytes) = 0;
  // The line has been quiet long enough: a frame begun and not finished is
  // dropped.
  virtual void Idle() = 0;
  // What formed no answer since the last call, one sentence each.
  virtual std::vector<std::string> TakeReports() = 0;
};

// The C++ board: FrameParser and `transform`, each frame transformed once.
class CppEngine : public Engine {
 public:
  explicit CppEngine(Transform transform = BoardFft) : transform_(transform) {}

  std::vector<std::vector<std::uint8_t>> Feed(std::span<const std::uint8_t> bytes) override;
  void Idle() override { parser_.Idle(); }
  std::vector<std::string> TakeReports() override;

 private:
  FrameParser parser_;
  Transform transform_;
  std::vector<std::string> reports_;  // the frames ignored, beside the parser's own
};

}  // namespace brunsvoll::board
