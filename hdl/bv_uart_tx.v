// bv_uart_tx: a UART transmitter, 8 data bits, no parity, 1 stop bit (8N1),
// least significant bit first. DIVIDER is the clock cycles per bit (50 MHz
// at 19200 baud: 2604); at least 1. A byte takes 10 bits: the start bit
// (low), the 8 data bits, the stop bit (high); the next byte's start bit can
// follow its stop bit at once.
//
// Ports:
//   clk, rst                     the clock; synchronous reset, active high
//   in_valid, in_ready, in_data  the bytes to send; in_ready is high while
//                                the transmitter is idle and in the last
//                                cycle of a stop bit; a byte moves in a
//                                cycle where both are high
//   txd                          the line (idle high)
`timescale 1ns / 1ps
`default_nettype none

module bv_uart_tx #(
    parameter integer DIVIDER = 2604
) (
    input  wire       clk,
    input  wire       rst,
    input  wire       in_valid,
    output wire       in_ready,
    input  wire [7:0] in_data,
    output wire       txd
);

  localparam integer W = $clog2(DIVIDER + 1);
  localparam integer FULL_CYCLES = DIVIDER - 1;
  localparam [W-1:0] FULL = FULL_CYCLES[W-1:0];

  reg [9:0] frame;  // the bits still to send, the one on the line in bit 0
  reg [3:0] bits_left;  // 0: idle
  reg [W-1:0] wait_for;  // cycles before the next bit

  // The next byte may follow in the last cycle of the stop bit.
  assign in_ready = bits_left == 4'd0 || (bits_left == 4'd1 && wait_for == {W{1'b0}});
  assign txd = bits_left == 4'd0 ? 1'b1 : frame[0];

  always @(posedge clk) begin
    if (rst) begin
      bits_left <= 4'd0;
    end else if (in_valid && in_ready) begin
      frame     <= {1'b1, in_data, 1'b0};
      bits_left <= 4'd10;
      wait_for  <= FULL;
    end else if (bits_left != 4'd0) begin
      if (wait_for != {W{1'b0}}) begin
        wait_for <= wait_for - 1'b1;
      end else begin
        frame     <= {1'b1, frame[9:1]};
        bits_left <= bits_left - 4'd1;
        wait_for  <= FULL;
      end
    end
  end

endmodule

`default_nettype wire
