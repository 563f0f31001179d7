// bv_uart_rx: a UART receiver, 8 data bits, no parity, 1 stop bit (8N1),
// least significant bit first. DIVIDER is the clock cycles per bit (50 MHz
// at 19200 baud: 2604); at least 4.
//
// The line is taken through two flip-flops. A start bit is a low level still
// low half a bit after it began (a shorter pulse is ignored); each data bit
// and the stop bit are sampled in their middles. A stop bit found low is a
// framing error: the byte is not delivered, and the receiver waits for the
// line to go high again before it looks for the next start bit.
//
// Ports:
//   clk, rst      the clock; synchronous reset, active high
//   rxd           the line (idle high)
//   out_valid     high for one cycle with a byte received in out_data (held
//                 until the next byte)
//   frame_error   high for one cycle where a stop bit was low
`timescale 1ns / 1ps
`default_nettype none

module bv_uart_rx #(
    parameter integer DIVIDER = 2604
) (
    input  wire       clk,
    input  wire       rst,
    input  wire       rxd,
    output reg        out_valid,
    output reg  [7:0] out_data,
    output reg        frame_error
);

  localparam integer W = $clog2(DIVIDER + 1);
  localparam integer FULL_CYCLES = DIVIDER - 1;
  localparam [W-1:0] FULL = FULL_CYCLES[W-1:0];
  localparam integer HALF_CYCLES = DIVIDER / 2 - 1;
  localparam [W-1:0] HALF = HALF_CYCLES[W-1:0];
  localparam [1:0] S_IDLE = 2'd0, S_START = 2'd1, S_BITS = 2'd2, S_BREAK = 2'd3;

  reg [1:0] sync;  // the line through two flip-flops
  wire line = sync[1];

  reg [1:0] state;
  reg [W-1:0] wait_for;  // cycles to the next sample
  reg [3:0] bit_at;  // data bits sampled, then 8: the stop bit
  reg [7:0] shift;

  always @(posedge clk) begin
    out_valid   <= 1'b0;
    frame_error <= 1'b0;
    if (rst) begin
      sync  <= 2'b11;
      state <= S_IDLE;
    end else begin
      sync <= {sync[0], rxd};
      if (state != S_IDLE && wait_for != {W{1'b0}}) begin
        wait_for <= wait_for - 1'b1;
      end else begin
        case (state)
          S_IDLE:
          if (!line) begin
            state    <= S_START;
            wait_for <= HALF;
          end
          S_START:
          if (line) begin
            state <= S_IDLE;  // a glitch, not a start bit
          end else begin
            state    <= S_BITS;
            bit_at   <= 4'd0;
            wait_for <= FULL;
          end
          S_BITS:
          if (bit_at == 4'd8) begin
            if (line) begin
              out_valid <= 1'b1;
              out_data  <= shift;
              state     <= S_IDLE;
            end else begin
              frame_error <= 1'b1;
              state       <= S_BREAK;
            end
          end else begin
            shift    <= {line, shift[7:1]};
            bit_at   <= bit_at + 4'd1;
            wait_for <= FULL;
          end
          default:  // S_BREAK
          if (line) state <= S_IDLE;
        endcase
      end
    end
  end

endmodule

`default_nettype wire
