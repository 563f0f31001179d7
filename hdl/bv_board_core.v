// bv_board_core: the board of docs/board-protocol.md on byte streams, with
// no UART: the frame receiver (bv_frame_rx), the 128-point fixed-point FFT
// (bv_fft128) and the answer sender (bv_answer_tx). This is the module a
// simulation drives (the test benches, a Verilated program) and the one the
// FPGA's top level (bv_board_top) puts behind its UART.
//
// Ports:
//   clk, rst                     the clock; synchronous reset, active high
//   in_valid, in_ready, in_data  bytes from the line (valid/ready: a byte
//                                moves in a cycle where both are high)
//   line_quiet                   the line has been silent long enough: a
//                                frame begun and not finished is dropped
//   out_valid, out_ready, out_data
//                                the answers' bytes, 1024 for each frame of
//                                128 words, in the frames' order; out_data
//                                holds while out_valid is high and out_ready
//                                low
//   ev_junk, ev_oversize, ev_ignored, ev_dropped
//                                one-cycle reports of what formed no answer
//                                (bv_frame_rx): a byte before a start byte, a
//                                header over MAX_WORDS words, a frame of
//                                other than 128 words, a frame dropped at
//                                line_quiet
//   ev_frame                     one cycle for each frame of 128 words
//                                received whole: its answer follows (a
//                                simulation counts the answers owed by it)
//
// Timing: in_ready stays high while bytes flow, except while line_quiet is
// high and while one frame of 128 words waits for the FFT and the next one's
// words begin. From a frame's last byte in, its first answer byte is on
// out_data after about 1030 cycles (130 to hand the words over, 896 to
// transform), then one byte a cycle while out_ready is high.
`timescale 1ns / 1ps
`default_nettype none

module bv_board_core #(
    parameter TWIDDLE_FILE = "twiddles.hex",
    parameter [31:0] MAX_WORDS = 32'd2045
) (
    input  wire       clk,
    input  wire       rst,
    input  wire       in_valid,
    output wire       in_ready,
    input  wire [7:0] in_data,
    input  wire       line_quiet,
    output wire       out_valid,
    input  wire       out_ready,
    output wire [7:0] out_data,
    output wire       ev_junk,
    output wire       ev_oversize,
    output wire       ev_ignored,
    output wire       ev_dropped,
    output wire       ev_frame
);

  wire        word_valid, word_ready;
  wire [31:0] word_data;
  wire bin_valid, bin_ready;
  wire [17:0] bin_re, bin_im;

  bv_frame_rx #(
      .MAX_WORDS(MAX_WORDS)
  ) rx (
      .clk        (clk),
      .rst        (rst),
      .in_valid   (in_valid),
      .in_ready   (in_ready),
      .in_data    (in_data),
      .line_quiet (line_quiet),
      .word_valid (word_valid),
      .word_ready (word_ready),
      .word_data  (word_data),
      .ev_junk    (ev_junk),
      .ev_oversize(ev_oversize),
      .ev_ignored (ev_ignored),
      .ev_dropped (ev_dropped),
      .ev_frame   (ev_frame)
  );

  bv_fft128 #(
      .TWIDDLE_FILE(TWIDDLE_FILE)
  ) fft (
      .clk    (clk),
      .rst    (rst),
      .s_valid(word_valid),
      .s_ready(word_ready),
      .s_data (word_data),
      .m_valid(bin_valid),
      .m_ready(bin_ready),
      .m_re   (bin_re),
      .m_im   (bin_im)
  );

  bv_answer_tx tx (
      .clk      (clk),
      .rst      (rst),
      .bin_valid(bin_valid),
      .bin_ready(bin_ready),
      .bin_re   (bin_re),
      .bin_im   (bin_im),
      .out_valid(out_valid),
      .out_ready(out_ready),
      .out_data (out_data)
  );

endmodule

`default_nettype wire
