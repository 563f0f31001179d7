// bv_answer_tx: the board's answer sender. It turns the FFT's bins into the
// answer's bytes (docs/board-protocol.md): per bin a real word, then an
// imaginary word, each 32-bit big-endian with the 18-bit value in bits 17..0
// and bits 31..18 zero; 8 bytes a bin, 1024 an answer.
//
// Ports:
//   clk, rst                     the clock; synchronous reset, active high
//   bin_valid, bin_ready, bin_re, bin_im
//                                a bin (18-bit parts) moves where valid and
//                                ready are both high; the sender takes the
//                                next bin in the cycle its last byte leaves
//   out_valid, out_ready, out_data
//                                the answer's bytes; out_data holds while
//                                out_valid is high and out_ready low
`timescale 1ns / 1ps
`default_nettype none

module bv_answer_tx (
    input  wire        clk,
    input  wire        rst,
    input  wire        bin_valid,
    output wire        bin_ready,
    input  wire [17:0] bin_re,
    input  wire [17:0] bin_im,
    output reg         out_valid,
    input  wire        out_ready,
    output reg  [ 7:0] out_data
);

  reg  [17:0] re, im;  // the bin being sent
  reg  [ 2:0] byte_at;  // its byte on out_data, 0..7

  wire        sent = out_valid && out_ready;
  assign bin_ready = !out_valid || (sent && byte_at == 3'd7);
  wire took = bin_valid && bin_ready;

  always @(posedge clk) begin
    if (rst) begin
      out_valid <= 1'b0;
      byte_at   <= 3'd0;
    end else begin
      if (sent) byte_at <= byte_at + 3'd1;
      if (took) begin
        re        <= bin_re;
        im        <= bin_im;
        out_valid <= 1'b1;
        byte_at   <= 3'd0;
      end else if (sent && byte_at == 3'd7) begin
        out_valid <= 1'b0;
      end
    end
  end

  always @(*) begin
    case (byte_at)
      3'd1: out_data = {6'd0, re[17:16]};
      3'd2: out_data = re[15:8];
      3'd3: out_data = re[7:0];
      3'd5: out_data = {6'd0, im[17:16]};
      3'd6: out_data = im[15:8];
      3'd7: out_data = im[7:0];
      default: out_data = 8'd0;  // bytes 0 and 4: bits 31..24
    endcase
  end

endmodule

`default_nettype wire
