// bv_twiddle_rom: the 64 twiddles of the 128-point FFT at the scale 512, as
// the workbench's twiddle table gives them ("Calculate Twiddles"): entry n
// is (COS_CONV, -SIN_CONV) of row n. The ROM is read from TWIDDLE_FILE, which
// `brunsvoll-sweep --export` writes beside the vectors (twiddles.hex): 64
// lines of 8 hex digits, each -SIN_CONV in bits 31..16 and COS_CONV in bits
// 15..0 as 16-bit two's complement (the layout of an input word).
//
// Ports:
//   clk        the clock
//   en         read: q takes entry addr at the clock edge
//   addr       the entry, 0..63
//   q          the entry read, held while en is low
`timescale 1ns / 1ps
`default_nettype none

module bv_twiddle_rom #(
    parameter TWIDDLE_FILE = "twiddles.hex"
) (
    input  wire        clk,
    input  wire        en,
    input  wire [ 5:0] addr,
    output reg  [31:0] q
);

  reg [31:0] rom[0:63];

  initial $readmemh(TWIDDLE_FILE, rom);

  always @(posedge clk) if (en) q <= rom[addr];

endmodule

`default_nettype wire
