// tb_vectors: the Icarus Verilog test bench of the board's RTL over exported
// vectors (brunsvoll-sweep --export DIR). For every frame of DIR/vectors.txt
// it sends the frame's bytes (start byte, address 8000h, count 128, the words
// of NNNNN-NAME.in.hex, read with $readmemh) into bv_board_core's byte
// stream, collects the 1024 bytes of each answer and writes them as
// NNNNN-NAME.out.hex, the format of .expected.hex (256 lines, bin 0 real,
// bin 0 imaginary, ..., 18-bit values as 5 hex digits). Frames follow each
// other as fast as the core takes them; answers are taken as they come.
//
//   iverilog -g2012 -o tb_vectors.vvp tests/hdl/tb_vectors.v hdl/*.v
//   cd DIR && vvp -n tb_vectors.vvp [+out=FOLDER] [+gaps=PERCENT] [+seed=N]
//
// The twiddle ROM reads twiddles.hex from the working folder (the export
// writes it there); -Ptb_vectors.TWIDDLE_FILE=\"PATH\" names another.
// +vectors=DIR reads the vectors from elsewhere. +gaps=P leaves the input idle
// and holds out_ready low in about P percent of the cycles (random, from
// +seed), so that the valid/ready handshakes are tried both ways.
//
// It ends with "tb_vectors: N frames, N answers, C cycles" and exit status 0,
// or with $fatal (exit status 1) when an answer does not come, has stray
// high bits, or a file cannot be read or written.
`timescale 1ns / 1ps

module tb_vectors;
  parameter TWIDDLE_FILE = "twiddles.hex";
  // Cycles without a byte out, while answers are due, before giving up.
  parameter integer PATIENCE = 20000;

  reg clk = 1'b0;
  always #5 clk = ~clk;

  reg rst = 1'b1;
  reg in_valid = 1'b0;
  reg [7:0] in_data = 8'd0;
  wire in_ready;
  wire out_valid;
  reg out_ready = 1'b0;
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
      .line_quiet(1'b0),
      .out_valid(out_valid),
      .out_ready(out_ready),
      .out_data(out_data),
      .ev_junk(ev_junk),
      .ev_oversize(ev_oversize),
      .ev_ignored(ev_ignored),
      .ev_dropped(ev_dropped),
      .ev_frame(ev_frame)
  );

  string dir, out_dir;
  integer gaps, seed;
  string stems[$];  // the frames sent, in order
  integer sent_all = 0;
  integer answered = 0;
  longint cycles = 0;
  always @(posedge clk) cycles <= cycles + 1;

  // Unexpected reports: every frame of the vectors is a good frame.
  always @(posedge clk)
    if (!rst && (ev_junk || ev_oversize || ev_ignored || ev_dropped))
      $fatal(1, "tb_vectors: the receiver reported a frame error after %0d frames", stems.size());

  function automatic bit gap();
    gap = gaps > 0 && ($urandom % 100) < gaps;
  endfunction

  // One byte into the core: offered from a falling edge, moved at the
  // rising edge where in_ready is high.
  task automatic send(input [7:0] b);
    bit moved;
    begin
      while (gap()) @(negedge clk);
      in_valid = 1'b1;
      in_data  = b;
      moved    = 1'b0;
      while (!moved) begin
        #1 moved = in_ready;  // once the core's ready has settled
        @(negedge clk);
      end
      in_valid = 1'b0;
    end
  endtask

  task automatic send_word(input [31:0] w);
    begin
      send(w[31:24]);
      send(w[23:16]);
      send(w[15:8]);
      send(w[7:0]);
    end
  endtask

  // The driver: each frame of vectors.txt.
  reg [31:0] words[0:127];
  initial begin : driver
    integer index, probe, n, i;
    reg [8*4096-1:0] line;
    string stem, path;
    if (!$value$plusargs("vectors=%s", dir)) dir = ".";
    if (!$value$plusargs("out=%s", out_dir)) out_dir = dir;
    if (!$value$plusargs("gaps=%d", gaps)) gaps = 0;
    if ($value$plusargs("seed=%d", seed)) n = $urandom(seed);
    path  = {dir, "/vectors.txt"};
    index = $fopen(path, "r");
    if (index == 0) $fatal(1, "tb_vectors: cannot read %s", path);
    repeat (4) @(negedge clk);
    rst = 1'b0;
    while ($fgets(line, index) > 0) begin
      n = $sscanf(line, "%s", stem);
      path = {dir, "/", stem, ".in.hex"};
      // The title line and frame files that are no frame (no .in.hex) are
      // passed over.
      probe = n != 1 || stem[0] == "#" ? 0 : $fopen(path, "r");
      if (probe != 0) begin
        $fclose(probe);
        for (i = 0; i < 128; i = i + 1) words[i] = 32'hxxxxxxxx;
        $readmemh(path, words);
        for (i = 0; i < 128; i = i + 1)
          if (^words[i] === 1'bx) $fatal(1, "tb_vectors: %s holds fewer than 128 words", path);
        stems.push_back(stem);
        send(8'h33);
        send_word(32'h00008000);
        send_word(32'd128);
        for (i = 0; i < 128; i = i + 1) send_word(words[i]);
      end
    end
    $fclose(index);
    sent_all = 1;
  end

  // The collector: the answers' bytes, 1024 to a frame, each written out.
  reg [17:0] parts[0:255];
  initial begin : collector
    integer count, idle, k, fd;
    reg [31:0] word;
    string path;
    count = 0;
    idle  = 0;
    forever begin
      @(negedge clk);
      out_ready = !gap();
      if (out_valid && out_ready) begin
        idle = 0;
        word = {word[23:0], out_data};
        count = count + 1;
        if (count % 4 == 0) begin
          if (word[31:18] != 14'd0)
            $fatal(1, "tb_vectors: %s: bits 31..18 set in word %0d (%h)", stems[answered],
                   count / 4 - 1, word);
          parts[count/4-1] = word[17:0];
        end
        if (count == 1024) begin
          if (answered >= stems.size()) $fatal(1, "tb_vectors: an answer to no frame");
          path = {out_dir, "/", stems[answered], ".out.hex"};
          fd   = $fopen(path, "w");
          if (fd == 0) $fatal(1, "tb_vectors: cannot write %s", path);
          for (k = 0; k < 256; k = k + 1) $fwrite(fd, "%h\n", parts[k]);
          $fclose(fd);
          answered = answered + 1;
          count = 0;
        end
      end else if (answered < stems.size()) begin
        idle = idle + 1;
        if (idle > PATIENCE)
          $fatal(1, "tb_vectors: no answer to %s after %0d cycles (%0d of its bytes came)",
                 stems[answered], PATIENCE, count);
      end
      if (sent_all && answered == stems.size()) begin
        // A little longer, for a byte that should not come.
        repeat (2000) begin
          @(negedge clk);
          if (out_valid) $fatal(1, "tb_vectors: a byte after the last answer");
        end
        $display("tb_vectors: %0d frames, %0d answers, %0d cycles", stems.size(), answered,
                 cycles);
        $finish;
      end
    end
  end

endmodule
