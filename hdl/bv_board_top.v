// bv_board_top: the board as an FPGA design. The board of
// docs/board-protocol.md (bv_board_core) behind a UART on two pins, 8N1 at
// BAUD (19200 by default, the workbench's start value) from a clock of
// CLK_HZ: a frame received on uart_rxd is answered on uart_txd, at the line
// rate (1920 bytes a second at 19200 baud, as the virtual board without
// --fast). A frame that stays incomplete for QUIET_MS milliseconds of
// silence is dropped, as the virtual board drops it after half a second.
//
// The UART has no flow control: a byte that arrives while the one before
// it still waits for the core is lost (led_error), which happens only when
// a third frame comes while the first one's answer is still being sent.
//
// Ports:
//   clk         the board's clock, CLK_HZ
//   rst_n       reset, active low (a button; taken in through two
//               flip-flops); the design also starts in reset at power-up
//   uart_rxd    the line from the workbench (idle high)
//   uart_txd    the line to the workbench (idle high)
//   led_answer  lit while an answer is being sent
//   led_error   lit from a framing error or a byte lost until reset
`timescale 1ns / 1ps
`default_nettype none

module bv_board_top #(
    parameter integer CLK_HZ = 50000000,
    parameter integer BAUD = 19200,
    parameter integer QUIET_MS = 500,
    parameter TWIDDLE_FILE = "twiddles.hex"
) (
    input  wire clk,
    input  wire rst_n,
    input  wire uart_rxd,
    output wire uart_txd,
    output wire led_answer,
    output reg  led_error
);

  localparam integer DIVIDER = (CLK_HZ + BAUD / 2) / BAUD;
  localparam integer QUIET = CLK_HZ / 1000 * QUIET_MS;
  localparam integer QW = $clog2(QUIET + 1);

  // Reset: asserted at once, released in step with the clock.
  reg [1:0] rst_sync = 2'b00;
  always @(posedge clk or negedge rst_n)
    if (!rst_n) rst_sync <= 2'b00;
    else rst_sync <= {rst_sync[0], 1'b1};
  wire rst = !rst_sync[1];

  wire       rx_valid, rx_error;
  wire [7:0] rx_data;
  bv_uart_rx #(
      .DIVIDER(DIVIDER)
  ) uart_rx (
      .clk        (clk),
      .rst        (rst),
      .rxd        (uart_rxd),
      .out_valid  (rx_valid),
      .out_data   (rx_data),
      .frame_error(rx_error)
  );

  // The byte received, until the core takes it.
  reg held;
  reg [7:0] held_byte;
  wire in_ready;
  wire lost = rx_valid && held && !in_ready;
  always @(posedge clk) begin
    if (rst) begin
      held <= 1'b0;
    end else begin
      if (held && in_ready) held <= 1'b0;
      if (rx_valid) begin
        held      <= 1'b1;
        held_byte <= rx_data;
      end
    end
  end

  // Silence: QUIET cycles without a byte received.
  reg [QW-1:0] silent;
  reg line_quiet;
  always @(posedge clk) begin
    line_quiet <= 1'b0;
    if (rst || rx_valid) begin
      silent <= {QW{1'b0}};
    end else if (silent != QUIET[QW-1:0]) begin
      silent <= silent + 1'b1;
      if (silent == QUIET[QW-1:0] - 1'b1) line_quiet <= 1'b1;
    end
  end

  wire       out_valid, out_ready;
  wire [7:0] out_data;
  wire ev_junk, ev_oversize, ev_ignored, ev_dropped, ev_frame;
  bv_board_core #(
      .TWIDDLE_FILE(TWIDDLE_FILE)
  ) core (
      .clk        (clk),
      .rst        (rst),
      .in_valid   (held),
      .in_ready   (in_ready),
      .in_data    (held_byte),
      .line_quiet (line_quiet),
      .out_valid  (out_valid),
      .out_ready  (out_ready),
      .out_data   (out_data),
      .ev_junk    (ev_junk),
      .ev_oversize(ev_oversize),
      .ev_ignored (ev_ignored),
      .ev_dropped (ev_dropped),
      .ev_frame   (ev_frame)
  );
  // The protocol's reports have no pin here; a design with a spare UART or a
  // display can count them.
  wire unused_reports = ev_junk | ev_oversize | ev_ignored | ev_dropped | ev_frame;

  bv_uart_tx #(
      .DIVIDER(DIVIDER)
  ) uart_tx (
      .clk     (clk),
      .rst     (rst),
      .in_valid(out_valid),
      .in_ready(out_ready),
      .in_data (out_data),
      .txd     (uart_txd)
  );

  assign led_answer = out_valid;
  always @(posedge clk)
    if (rst) led_error <= 1'b0;
    else if (rx_error || lost) led_error <= 1'b1;

endmodule

`default_nettype wire
