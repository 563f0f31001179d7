// A planted fault for the tests, in place of hdl/bv_twiddle_rom.v (the same
// module and ports): it reads twiddle entry addr + 1 (entry 64 read as entry
// 0), the mistake brunsvoll-board --fault twiddle-off-by-one plays. A bench
// built with this file in place of the real one must give answers that
// differ from the reference's.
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

  wire [5:0] next = addr + 6'd1;

  always @(posedge clk) if (en) q <= rom[next];

endmodule

`default_nettype wire
