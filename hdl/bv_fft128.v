// bv_fft128: the board's 128-point fixed-point FFT, exactly as
// docs/board-protocol.md defines it (and as the workbench's reference,
// src/check/fixed_fft.h, computes it):
//   - the 128 input words are loaded in 7-bit bit-reversed order, each
//     16-bit half sign-extended to 18 bits;
//   - seven radix-2 stages run in the workbench's order: stage s has the
//     half-span h = 2^(s-1); butterfly m of group g joins j = 2hg + m with
//     k = j + h and uses twiddle entry n = m * 128 / 2^s;
//   - each butterfly takes the complex product of the k member and the
//     twiddle (integers at the scale 512, bv_twiddle_rom), cuts bits 26..9
//     of each part (the product divided by 512, rounded down) and adds it to
//     and subtracts it from the j member; every result is held in 18 bits
//     (two's complement, it wraps). No stage scales.
// One butterfly unit works on an in-place memory (bv_fft_ram): a butterfly
// takes two cycles (read j, k and the twiddle; write both results), a frame
// 128 cycles to load, 896 to transform and at least 128 to hand out.
//
// Ports:
//   clk, rst                 the clock; synchronous reset, active high
//   s_valid, s_ready, s_data a frame's 128 words in the order received
//                            (imaginary half in bits 31..16, real half in
//                            bits 15..0); s_ready is high while the FFT
//                            takes a frame's words, low from its 128th word
//                            until the last bin of its answer has left
//   m_valid, m_ready, m_re, m_im
//                            the 128 bins in bin order, each part an 18-bit
//                            two's-complement value; a bin holds while
//                            m_valid is high and m_ready low
// A module of another FFT can take this one's place: the same name and ports,
// and the contract above (words in, bins out; any latency).
`timescale 1ns / 1ps
`default_nettype none

module bv_fft128 #(
    parameter TWIDDLE_FILE = "twiddles.hex"
) (
    input  wire        clk,
    input  wire        rst,
    input  wire        s_valid,
    output wire        s_ready,
    input  wire [31:0] s_data,
    output reg         m_valid,
    input  wire        m_ready,
    output wire [17:0] m_re,
    output wire [17:0] m_im
);

  localparam [1:0] S_LOAD = 2'd0, S_READ = 2'd1, S_WRITE = 2'd2, S_OUT = 2'd3;

  reg  [ 1:0] state;
  reg  [ 6:0] load_at;  // the next input word
  reg  [ 2:0] stage;  // s - 1, 0..6
  reg  [ 5:0] fly;  // the butterfly in the stage: g * h + m
  reg  [ 6:0] out_at;  // the bin on m_re, m_im

  // Where butterfly `fly` of `stage` works: j, k and the twiddle entry.
  wire [ 6:0] half = 7'd1 << stage;  // h
  wire [ 6:0] low = {1'b0, fly} & (half - 7'd1);  // m
  wire [ 6:0] pos_j = (({1'b0, fly} & ~(half - 7'd1)) << 1) | low;
  wire [ 6:0] pos_k = pos_j | half;
  wire [ 5:0] twiddle_at = low[5:0] << (3'd6 - stage);

  // The input word loaded at its bit-reversed position.
  wire [ 6:0] reversed = {
    load_at[0], load_at[1], load_at[2], load_at[3], load_at[4], load_at[5], load_at[6]
  };
  wire [35:0] loaded = {
    {2{s_data[31]}}, s_data[31:16], {2{s_data[15]}}, s_data[15:0]
  };

  // The butterfly: j and k from the memory, the twiddle from the ROM.
  wire [35:0] q_a, q_b;
  wire [31:0] twiddle;
  wire [17:0] j_re = q_a[17:0], j_im = q_a[35:18];
  wire signed [17:0] k_re = q_b[17:0], k_im = q_b[35:18];
  wire signed [15:0] w_re = twiddle[15:0], w_im = twiddle[31:16];
  // The products as 18 x 16-bit signed multiplications (one DSP block each
  // on an FPGA), their sums in 35 bits, where the 32-bit arithmetic of the
  // protocol's butterfly has the same bits 26..9; those are the field.
  wire signed [33:0] rr = k_re * w_re, ii = k_im * w_im, ri = k_re * w_im, ir = k_im * w_re;
  wire signed [34:0] product_re = {rr[33], rr} - {ii[33], ii};
  wire signed [34:0] product_im = {ri[33], ri} + {ir[33], ir};
  wire [17:0] field_re, field_im;
  wire [7:0] unused_above_re, unused_above_im;
  wire [8:0] unused_below_re, unused_below_im;
  assign {unused_above_re, field_re, unused_below_re} = product_re;
  assign {unused_above_im, field_im, unused_below_im} = product_im;
  wire [35:0] top = {j_im + field_im, j_re + field_re};
  wire [35:0] bottom = {j_im - field_im, j_re - field_re};

  // Handing out the bins, one a handshake, from port A.
  wire handed = m_valid && m_ready;
  wire out_first = state == S_OUT && !m_valid;
  wire out_next = handed && out_at != 7'd127;

  wire load = state == S_LOAD && s_valid;
  wire working = state == S_READ || state == S_WRITE;
  wire en_a = load || working || out_first || out_next;
  wire we_a = load || state == S_WRITE;
  wire [6:0] addr_a = state == S_LOAD ? reversed :
                      state == S_OUT ? (out_next ? out_at + 7'd1 : out_at) : pos_j;
  wire [35:0] wd_a = state == S_LOAD ? loaded : top;

  bv_fft_ram ram (
      .clk(clk),
      .en_a(en_a),
      .we_a(we_a),
      .addr_a(addr_a),
      .wd_a(wd_a),
      .q_a(q_a),
      .en_b(working),
      .we_b(state == S_WRITE),
      .addr_b(pos_k),
      .wd_b(bottom),
      .q_b(q_b)
  );

  bv_twiddle_rom #(
      .TWIDDLE_FILE(TWIDDLE_FILE)
  ) twiddle_rom (
      .clk (clk),
      .en  (state == S_READ),
      .addr(twiddle_at),
      .q   (twiddle)
  );

  always @(posedge clk) begin
    if (rst) begin
      state   <= S_LOAD;
      load_at <= 7'd0;
      m_valid <= 1'b0;
    end else begin
      case (state)
        S_LOAD:
        if (s_valid) begin
          load_at <= load_at + 7'd1;
          if (load_at == 7'd127) begin
            state <= S_READ;
            stage <= 3'd0;
            fly   <= 6'd0;
          end
        end
        S_READ: state <= S_WRITE;
        S_WRITE: begin
          fly   <= fly + 6'd1;
          state <= S_READ;
          if (fly == 6'd63) begin
            stage <= stage + 3'd1;
            if (stage == 3'd6) begin
              state  <= S_OUT;
              out_at <= 7'd0;
            end
          end
        end
        default: begin  // S_OUT
          if (out_first) m_valid <= 1'b1;
          if (out_next) out_at <= out_at + 7'd1;
          if (handed && out_at == 7'd127) begin
            m_valid <= 1'b0;
            state   <= S_LOAD;
          end
        end
      endcase
    end
  end

  assign s_ready = state == S_LOAD;
  assign m_re    = q_a[17:0];
  assign m_im    = q_a[35:18];

endmodule

`default_nettype wire
