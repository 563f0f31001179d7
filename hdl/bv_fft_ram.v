// bv_fft_ram: the FFT's in-place memory, 128 complex values of two 18-bit
// parts, with two ports that each read or write one value a cycle (a true
// dual-port block RAM on an FPGA). A port reads the value as it was before
// the clock edge, also where it writes.
//
// Ports:
//   clk                 the clock
//   en_a, we_a          port A works this cycle; and writes
//   addr_a, wd_a, q_a   its address, the value written, the value read
//                       (q_a is held while en_a is low)
//   en_b, we_b, addr_b, wd_b, q_b
//                       the same for port B
// Values: the imaginary part in bits 35..18, the real part in bits 17..0.
// The two ports never write one address in the same cycle.
`timescale 1ns / 1ps
`default_nettype none

module bv_fft_ram (
    input  wire        clk,
    input  wire        en_a,
    input  wire        we_a,
    input  wire [ 6:0] addr_a,
    input  wire [35:0] wd_a,
    output reg  [35:0] q_a,
    input  wire        en_b,
    input  wire        we_b,
    input  wire [ 6:0] addr_b,
    input  wire [35:0] wd_b,
    output reg  [35:0] q_b
);

  reg [35:0] mem[0:127];

  always @(posedge clk) begin
    if (en_a) begin
      q_a <= mem[addr_a];
      if (we_a) mem[addr_a] <= wd_a;
    end
    if (en_b) begin
      q_b <= mem[addr_b];
      if (we_b) mem[addr_b] <= wd_b;
    end
  end

endmodule

`default_nettype wire
