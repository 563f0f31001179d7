// bv_frame_rx: the board's frame receiver. It cuts the byte stream from the
// line into frames (docs/board-protocol.md) as the virtual board's
// FrameParser does, keeps the words of a frame of 128 words in a buffer of
// its own, and hands them on as a stream of words once the whole frame is
// in, so that the transform only ever sees complete frames.
//
//   frame: start byte 33h, address (4 bytes, ignored), count N (4 bytes,
//          big-endian), N words of 4 bytes, big-endian
//
// The protocol's errors, as the virtual board handles them:
//   - a byte before a start byte forms no frame: dropped (ev_junk);
//   - a header whose count is over MAX_WORDS is not a frame: its nine bytes
//     are dropped and the search for a start byte goes on after them
//     (ev_oversize);
//   - a frame of N other than 128 words (0 included) is read to its end and
//     answered with nothing (ev_ignored);
//   - a frame begun and not finished when line_quiet comes is dropped
//     (ev_dropped).
// A frame of 128 words whole in the buffer is reported too (ev_frame): its
// answer follows, whatever the transform's latency. Each ev_* output is high
// for one clock cycle per event (ev_junk once per byte dropped).
//
// Ports:
//   clk, rst        the clock; synchronous reset, active high
//   in_valid, in_ready, in_data
//                   bytes from the line; a byte moves in a cycle where both
//                   valid and ready are high. in_ready is low only while
//                   line_quiet is high, and while the previous frame of 128
//                   words still waits in the buffer and the next byte would
//                   be one of a new frame's words
//   line_quiet      high (one cycle or longer) when the line has been silent
//                   long enough to give up a frame begun
//   word_valid, word_ready, word_data
//                   the 128 words of each complete frame, in the order
//                   received (imaginary half in bits 31..16, real half in
//                   bits 15..0); word_data holds while word_valid is high and
//                   word_ready low
//   ev_junk, ev_oversize, ev_ignored, ev_dropped, ev_frame
//                   the reports above
`timescale 1ns / 1ps
`default_nettype none

module bv_frame_rx #(
    parameter [31:0] MAX_WORDS = 32'd2045  // the most words an image of 8192 bytes carries
) (
    input  wire        clk,
    input  wire        rst,
    input  wire        in_valid,
    output wire        in_ready,
    input  wire [ 7:0] in_data,
    input  wire        line_quiet,
    output reg         word_valid,
    input  wire        word_ready,
    output reg  [31:0] word_data,
    output reg         ev_junk,
    output reg         ev_oversize,
    output reg         ev_ignored,
    output reg         ev_dropped,
    output reg         ev_frame
);

  localparam [7:0] START_BYTE = 8'h33;
  localparam [31:0] FFT_WORDS = 32'd128;
  localparam [1:0] S_START = 2'd0, S_HEADER = 2'd1, S_WORDS = 2'd2;

  reg  [ 1:0] state;
  reg  [ 2:0] header_at;  // header bytes after the start byte, 0..7
  reg  [23:0] count_high;  // the count's first three bytes
  reg  [31:0] words_left;  // words of the frame still to come, counting this one
  reg  [ 1:0] byte_at;  // bytes of the current word, 0..3
  reg  [23:0] word_high;  // the current word's first three bytes
  reg         keep;  // the frame has 128 words: its words go to the buffer
  reg  [ 6:0] write_at;  // the buffer's next word

  reg  [31:0] buffer     [0:127];
  reg         full;  // a frame of 128 words waits in the buffer
  reg  [ 6:0] read_at;  // the word on word_data

  wire [31:0] count = {count_high, in_data};
  wire        blocked = full && state == S_WORDS && keep;
  assign in_ready = !line_quiet && !blocked;
  wire take = in_valid && in_ready;

  // The parser.
  always @(posedge clk) begin
    ev_junk     <= 1'b0;
    ev_oversize <= 1'b0;
    ev_ignored  <= 1'b0;
    ev_dropped  <= 1'b0;
    ev_frame    <= 1'b0;
    if (rst) begin
      state <= S_START;
    end else if (line_quiet) begin
      if (state != S_START) ev_dropped <= 1'b1;
      state <= S_START;
    end else if (take) begin
      case (state)
        S_START: begin
          if (in_data == START_BYTE) begin
            state     <= S_HEADER;
            header_at <= 3'd0;
          end else begin
            ev_junk <= 1'b1;
          end
        end
        S_HEADER: begin
          header_at  <= header_at + 3'd1;
          count_high <= {count_high[15:0], in_data};
          if (header_at == 3'd7) begin
            if (count > MAX_WORDS) begin
              ev_oversize <= 1'b1;
              state <= S_START;
            end else if (count == 32'd0) begin
              ev_ignored <= 1'b1;
              state <= S_START;
            end else begin
              state      <= S_WORDS;
              words_left <= count;
              keep       <= count == FFT_WORDS;
              byte_at    <= 2'd0;
              write_at   <= 7'd0;
            end
          end
        end
        default: begin  // S_WORDS
          byte_at   <= byte_at + 2'd1;
          word_high <= {word_high[15:0], in_data};
          if (byte_at == 2'd3) begin
            write_at   <= write_at + 7'd1;
            words_left <= words_left - 32'd1;
            if (words_left == 32'd1) begin
              state <= S_START;
              if (keep) ev_frame <= 1'b1;
              else ev_ignored <= 1'b1;
            end
          end
        end
      endcase
    end
  end

  // The buffer, written by the parser and read out as words.
  wire write = take && state == S_WORDS && keep && byte_at == 2'd3;
  wire frame_in = write && words_left == 32'd1;
  wire handed = word_valid && word_ready;
  wire load_first = full && !word_valid;
  wire load_next = handed && read_at != 7'd127;

  always @(posedge clk) begin
    if (write) buffer[write_at] <= {word_high, in_data};
    if (load_first || load_next) word_data <= buffer[load_next ? read_at + 7'd1 : read_at];
  end

  always @(posedge clk) begin
    if (rst) begin
      full       <= 1'b0;
      word_valid <= 1'b0;
      read_at    <= 7'd0;
    end else begin
      if (frame_in) full <= 1'b1;
      if (load_first) word_valid <= 1'b1;
      if (load_next) read_at <= read_at + 7'd1;
      if (handed && read_at == 7'd127) begin
        full       <= 1'b0;
        word_valid <= 1'b0;
        read_at    <= 7'd0;
      end
    end
  end

endmodule

`default_nettype wire
