// tb_stream: an Icarus Verilog test bench that plays a byte stream into
// bv_board_core as a line would bring it, with the moments the line goes
// quiet, and writes down every byte the core answers and every report it
// makes; a test compares them with what the virtual board's C++ (its
// FrameParser and its transform) makes of the same stream.
//
//   vvp -n tb_stream.vvp +stream=FILE +out=FILE
//
// The stream file holds one token a line, in hex: 00..FF a byte, 100 the
// line going quiet (line_quiet high for one cycle once the bytes before it
// are in). The out file gets each answer byte as two hex digits a line, then
// the line "reports J O I D F": the counts of ev_junk, ev_oversize,
// ev_ignored, ev_dropped and ev_frame. The bench ends PATIENCE cycles after the last
// byte out.
`timescale 1ns / 1ps

module tb_stream;
  parameter TWIDDLE_FILE = "twiddles.hex";
  parameter integer PATIENCE = 4000;

  reg clk = 1'b0;
  always #5 clk = ~clk;

  reg rst = 1'b1;
  reg in_valid = 1'b0;
  reg [7:0] in_data = 8'd0;
  reg line_quiet = 1'b0;
  wire in_ready, out_valid;
  wire [7:0] out_data;
  wire ev_junk, ev_oversize, ev_ignored, ev_dropped, ev_frame;

  bv_board_core #(
      .TWIDDLE_FILE(TWIDDLE_FILE)
  ) dut (
      .clk(clk),
      .rst(rst),
      .in_valid(in_valid),
      .in_ready(in_ready),
      .in_data(in_data),
      .line_quiet(line_quiet),
      .out_valid(out_valid),
      .out_ready(1'b1),
      .out_data(out_data),
      .ev_junk(ev_junk),
      .ev_oversize(ev_oversize),
      .ev_ignored(ev_ignored),
      .ev_dropped(ev_dropped),
      .ev_frame(ev_frame)
  );

  integer junk = 0, oversize = 0, ignored = 0, dropped = 0, frames = 0;
  always @(posedge clk)
    if (!rst) begin
      junk     <= junk + ev_junk;
      oversize <= oversize + ev_oversize;
      ignored  <= ignored + ev_ignored;
      dropped  <= dropped + ev_dropped;
      frames   <= frames + ev_frame;
    end

  string stream_path, out_path;
  integer out_fd;
  integer played = 0;

  initial begin : player
    integer fd, token;
    bit moved;
    if (!$value$plusargs("stream=%s", stream_path)) $fatal(1, "tb_stream: no +stream=FILE");
    if (!$value$plusargs("out=%s", out_path)) $fatal(1, "tb_stream: no +out=FILE");
    fd = $fopen(stream_path, "r");
    if (fd == 0) $fatal(1, "tb_stream: cannot read %s", stream_path);
    out_fd = $fopen(out_path, "w");
    if (out_fd == 0) $fatal(1, "tb_stream: cannot write %s", out_path);
    repeat (4) @(negedge clk);
    rst = 1'b0;
    while ($fscanf(fd, "%h", token) == 1) begin
      if (token == 'h100) begin
        line_quiet = 1'b1;
        @(negedge clk);
        line_quiet = 1'b0;
      end else begin
        in_valid = 1'b1;
        in_data  = token[7:0];
        moved    = 1'b0;
        while (!moved) begin
          #1 moved = in_ready;  // once the core's ready has settled
          @(negedge clk);
        end
        in_valid = 1'b0;
      end
    end
    $fclose(fd);
    played = 1;
  end

  initial begin : listener
    integer idle;
    idle = 0;
    forever begin
      @(negedge clk);
      if (out_valid) begin
        $fwrite(out_fd, "%h\n", out_data);
        idle = 0;
      end else if (played) begin
        idle = idle + 1;
        if (idle == PATIENCE) begin
          $fwrite(out_fd, "reports %0d %0d %0d %0d %0d\n", junk, oversize, ignored, dropped,
                  frames);
          $fclose(out_fd);
          $finish;
        end
      end
    end
  end

endmodule
