// tb_top: the Icarus Verilog test bench of the FPGA design (bv_board_top)
// at its pins, bit by bit: a clock of 1 MHz and a line of 125000 baud (8
// cycles a bit), silence after 1 ms. It sends the first 100 bytes of a frame
// and leaves the line silent for 2 ms (the board must drop them), then the
// whole frame of +in=FILE (an exported .in.hex), and reads the answer off
// uart_txd; its 256 words must be +expected=FILE (the .expected.hex), and no
// byte may follow. The twiddle ROM reads twiddles.hex from the working
// folder.
//
// It ends with "tb_top: the answer is the expected one" and exit status 0,
// or with $fatal (exit status 1).
`timescale 1ns / 1ps

module tb_top;
  localparam integer BIT = 8;  // cycles a bit: 1 MHz / 125000 baud

  reg clk = 1'b0;
  always #500 clk = ~clk;  // 1 MHz

  reg rst_n = 1'b0;
  reg rxd = 1'b1;
  wire txd, led_answer, led_error;

  bv_board_top #(
      .CLK_HZ(1000000),
      .BAUD(125000),
      .QUIET_MS(1)
  ) board (
      .clk(clk),
      .rst_n(rst_n),
      .uart_rxd(rxd),
      .uart_txd(txd),
      .led_answer(led_answer),
      .led_error(led_error)
  );

  task automatic put(input [7:0] b);
    integer i;
    begin
      rxd = 1'b0;
      repeat (BIT) @(negedge clk);
      for (i = 0; i < 8; i = i + 1) begin
        rxd = b[i];
        repeat (BIT) @(negedge clk);
      end
      rxd = 1'b1;
      repeat (BIT) @(negedge clk);
    end
  endtask

  reg [31:0] words[0:127];
  reg [17:0] expected[0:255];
  reg [7:0] frame[0:520];
  integer got = 0;  // answer bytes read off the line
  reg [31:0] word;
  reg answer_seen = 1'b0;

  // The bench's receiver: each byte sampled in the middle of its bits.
  initial begin : listen
    integer i;
    reg [7:0] b;
    forever begin
      @(negedge txd);
      repeat (BIT / 2) @(negedge clk);
      if (txd !== 1'b0) $fatal(1, "tb_top: a start bit shorter than half a bit");
      for (i = 0; i < 8; i = i + 1) begin
        repeat (BIT) @(negedge clk);
        b[i] = txd;
      end
      repeat (BIT) @(negedge clk);
      if (txd !== 1'b1) $fatal(1, "tb_top: answer byte %0d has no stop bit", got);
      answer_seen = answer_seen | led_answer;
      word = {word[23:0], b};
      got  = got + 1;
      if (got % 4 == 0 && got <= 1024 && word !== {14'd0, expected[got/4-1]})
        $fatal(1, "tb_top: answer word %0d is %h, not %h", got / 4 - 1, word,
               {14'd0, expected[got/4-1]});
    end
  end

  string in_path, expected_path;
  integer i;
  initial begin
    if (!$value$plusargs("in=%s", in_path)) $fatal(1, "tb_top: no +in=FILE");
    if (!$value$plusargs("expected=%s", expected_path)) $fatal(1, "tb_top: no +expected=FILE");
    $readmemh(in_path, words);
    $readmemh(expected_path, expected);
    for (i = 0; i < 128; i = i + 1)
      if (^words[i] === 1'bx) $fatal(1, "tb_top: %s holds no 128 words", in_path);
    for (i = 0; i < 256; i = i + 1)
      if (^expected[i] === 1'bx) $fatal(1, "tb_top: %s holds no 256 values", expected_path);
    frame[0] = 8'h33;
    {frame[1], frame[2], frame[3], frame[4]} = 32'h00008000;
    {frame[5], frame[6], frame[7], frame[8]} = 32'd128;
    for (i = 0; i < 128; i = i + 1)
      {frame[9+4*i], frame[10+4*i], frame[11+4*i], frame[12+4*i]} = words[i];

    repeat (5) @(negedge clk);
    rst_n = 1'b1;
    repeat (5) @(negedge clk);
    for (i = 0; i < 100; i = i + 1) put(frame[i]);
    repeat (2000) @(negedge clk);  // 2 ms: the first 100 bytes are dropped
    for (i = 0; i < 521; i = i + 1) put(frame[i]);
    // The answer: 1024 bytes of 80 cycles; then a while for one too many.
    repeat (1024 * 10 * BIT + 2000) @(negedge clk);
    if (got != 1024) $fatal(1, "tb_top: %0d answer bytes, not 1024", got);
    if (!answer_seen) $fatal(1, "tb_top: led_answer was never lit");
    if (led_error) $fatal(1, "tb_top: led_error is lit");
    $display("tb_top: the answer is the expected one");
    $finish;
  end

endmodule
