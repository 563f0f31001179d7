// The board's RTL as the engine of brunsvoll-board --rtl: bv_board_core
// (hdl/, or the Verilog sources the build named in BRUNSVOLL_RTL_SOURCES)
// as a Verilated model, clocked on its byte streams.
//
// Each byte read from the line is offered on in_valid/in_data until in_ready
// takes it; every answer byte is taken from out_data with out_ready held
// high; the line going quiet is one cycle of line_quiet. After the bytes of
// a read the model runs on until every frame of 128 words it took (an
// ev_frame pulse each) has had its 1024 bytes out, so that an answer leaves
// the engine whole and at once, and the line's pacing stays the program's:
// no UART is simulated. A model that takes no byte, or gives none of an
// answer it owes, for kPatience cycles is given up on with a report (what it
// gave of the answer is passed on as it is).
//
// The reports are the model's ev_* pulses, in the C++ board's words as far
// as the RTL tells (it gives no counts of words or bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tools/board/engine.h"

namespace brunsvoll::board {

class RtlEngine final : public Engine {
 public:
  // Cycles without a byte moving before the model is given up on: far more
  // than an answer takes (about 2050 cycles for hdl/'s FFT).
  static constexpr std::uint64_t kPatience = std::uint64_t{1} << 20;

  // The model, reset, its twiddle ROM read from TwiddleRomHex's text
  // (fft/twiddle_table.h) through a file in a private temporary folder,
  // removed again; nothing, with the reason in `error`, when that folder or
  // file cannot be made.
  static std::unique_ptr<RtlEngine> Make(std::string& error);
  ~RtlEngine() override;
  RtlEngine(const RtlEngine&) = delete;
  RtlEngine& operator=(const RtlEngine&) = delete;

  std::vector<std::vector<std::uint8_t>> Feed(std::span<const std::uint8_t> bytes) override;
  void Idle() override;
  std::vector<std::string> TakeReports() override;

  // Clock cycles simulated since the reset.
  std::uint64_t cycles() const;

 private:
  struct Model;
  explicit RtlEngine(std::unique_ptr<Model> model);

  struct Moved;
  Moved Cycle(const std::uint8_t* byte, bool quiet);
  void Drain();
  void FlushJunk();
  void GiveUp(const std::string& what);

  std::unique_ptr<Model> model_;
  std::uint64_t junk_ = 0;                          // bytes of the run of junk not yet reported
  std::uint64_t owed_ = 0;                          // answers of frames taken and not yet out whole
  std::vector<std::uint8_t> current_;               // the answer coming out
  std::vector<std::vector<std::uint8_t>> answers_;  // out whole, not yet handed on
  std::vector<std::string> reports_;
};

}  // namespace brunsvoll::board
