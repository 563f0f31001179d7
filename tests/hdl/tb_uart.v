// tb_uart: the Icarus Verilog test bench of the UART at the bit level
// (bv_uart_tx, bv_uart_rx), at two dividers:
//   - the transmitter's line, cycle by cycle: the start bit, 8 data bits
//     least significant first and the stop bit, each DIVIDER cycles long,
//     the next byte's start bit right after the stop bit;
//   - the receiver on lines the bench drives: every byte value, bit periods
//     3 % short and long, a low pulse shorter than half a bit (no byte), a
//     stop bit missing (a framing error, no byte, then the next byte
//     right), a line at another divider's rate (not taken for the byte);
//   - the transmitter into the receiver, every byte value back to back.
// It ends with "tb_uart: N checks passed" and exit status 0, or with $fatal
// (exit status 1) at the first check that fails.
`timescale 1ns / 1ps

module tb_uart;
  localparam integer SLOW = 32, FAST = 7;

  reg clk = 1'b0;
  always #5 clk = ~clk;
  reg rst = 1'b1;
  integer checks = 0;

  task automatic check(input bit ok, input string what);
    begin
      if (!ok) $fatal(1, "tb_uart: FAILED: %s", what);
      checks = checks + 1;
    end
  endtask

  // Two transmitters and two receivers, one pair at each divider; the
  // receivers listen to the bench's lines, or to the transmitters.
  reg tx_valid_slow = 1'b0, tx_valid_fast = 1'b0;
  reg [7:0] tx_data = 8'd0;
  wire tx_ready_slow, tx_ready_fast, txd_slow, txd_fast;
  bv_uart_tx #(.DIVIDER(SLOW)) tx_slow (
      .clk(clk), .rst(rst), .in_valid(tx_valid_slow), .in_ready(tx_ready_slow),
      .in_data(tx_data), .txd(txd_slow));
  bv_uart_tx #(.DIVIDER(FAST)) tx_fast (
      .clk(clk), .rst(rst), .in_valid(tx_valid_fast), .in_ready(tx_ready_fast),
      .in_data(tx_data), .txd(txd_fast));

  reg line = 1'b1;  // the bench's line
  reg loop = 1'b0;  // the receivers listen to the transmitters
  wire rx_valid_slow, rx_valid_fast, rx_error_slow, rx_error_fast;
  wire [7:0] rx_data_slow, rx_data_fast;
  bv_uart_rx #(.DIVIDER(SLOW)) rx_slow (
      .clk(clk), .rst(rst), .rxd(loop ? txd_slow : line), .out_valid(rx_valid_slow),
      .out_data(rx_data_slow), .frame_error(rx_error_slow));
  bv_uart_rx #(.DIVIDER(FAST)) rx_fast (
      .clk(clk), .rst(rst), .rxd(loop ? txd_fast : line), .out_valid(rx_valid_fast),
      .out_data(rx_data_fast), .frame_error(rx_error_fast));

  // What each receiver delivered: bytes and framing errors, counted (both
  // listen to the bench's line, each gets what it makes of the other's rate).
  reg [7:0] got_slow[0:4095];
  reg [7:0] got_fast[0:4095];
  integer n_slow = 0, n_fast = 0, errors_slow = 0, errors_fast = 0;
  always @(posedge clk) begin
    if (rx_valid_slow) begin
      got_slow[n_slow] <= rx_data_slow;
      n_slow <= n_slow + 1;
    end
    if (rx_valid_fast) begin
      got_fast[n_fast] <= rx_data_fast;
      n_fast <= n_fast + 1;
    end
    if (!rst) begin
      errors_slow <= errors_slow + rx_error_slow;
      errors_fast <= errors_fast + rx_error_fast;
    end
  end

  // The bench's line: a byte with bits `period` cycles long, the stop bit
  // as given.
  task automatic drive(input [7:0] b, input integer period, input bit stop);
    integer i;
    begin
      line = 1'b0;
      repeat (period) @(negedge clk);
      for (i = 0; i < 8; i = i + 1) begin
        line = b[i];
        repeat (period) @(negedge clk);
      end
      line = stop;
      repeat (period) @(negedge clk);
      line = 1'b1;
    end
  endtask

  // The transmitter's line, cycle by cycle, for bytes sent back to back:
  // offered at once, each next one as soon as it is taken.
  task automatic transmit_and_watch(input integer divider, input [7:0] b0, input [7:0] b1);
    integer bit_at, c;
    reg [9:0] frame;
    reg [7:0] bytes[0:1];
    begin
      bytes[0] = b0;
      bytes[1] = b1;
      @(negedge clk);
      tx_data = b0;
      if (divider == SLOW) tx_valid_slow = 1'b1;
      else tx_valid_fast = 1'b1;
      @(negedge clk);  // taken at the edge between: the start bit begins
      tx_data = b1;
      for (c = 0; c < 2; c = c + 1) begin
        frame = {1'b1, bytes[c], 1'b0};
        for (bit_at = 0; bit_at < 10 * divider; bit_at = bit_at + 1) begin
          check((divider == SLOW ? txd_slow : txd_fast) === frame[bit_at/divider],
                $sformatf("divider %0d, byte %h: bit %0d at cycle %0d", divider, bytes[c],
                          bit_at / divider, bit_at % divider));
          check((divider == SLOW ? tx_ready_slow : tx_ready_fast) === (bit_at == 10 * divider - 1),
                $sformatf("divider %0d: ready only in the stop bit's last cycle", divider));
          if (c == 1 && bit_at == 0) begin
            tx_valid_slow = 1'b0;
            tx_valid_fast = 1'b0;
          end
          @(negedge clk);
        end
      end
      check((divider == SLOW ? txd_slow : txd_fast) === 1'b1, "the line idles high");
    end
  endtask

  integer i, first;
  initial begin
    repeat (3) @(negedge clk);
    rst = 1'b0;
    check(txd_slow === 1'b1 && txd_fast === 1'b1, "the lines idle high after reset");

    // The transmitter's bits, at both dividers.
    transmit_and_watch(SLOW, 8'hA5, 8'h00);
    transmit_and_watch(FAST, 8'h33, 8'hFF);
    transmit_and_watch(FAST, 8'h01, 8'h80);

    // The receiver at its own rate, 3 % short and 3 % long: every value.
    for (i = 0; i < 256; i = i + 1) drive(i[7:0], SLOW - (i % 3 - 1), 1'b1);
    repeat (SLOW) @(negedge clk);
    check(n_slow == 256 && errors_slow == 0, $sformatf("256 bytes at %0d (%0d, %0d errors)",
                                                       SLOW, n_slow, errors_slow));
    for (i = 0; i < 256; i = i + 1)
      check(got_slow[i] === i[7:0], $sformatf("byte %0d read back as %h", i, got_slow[i]));

    // A low pulse shorter than half a bit is no start bit.
    first = n_slow;
    line = 1'b0;
    repeat (SLOW / 4) @(negedge clk);
    line = 1'b1;
    repeat (12 * SLOW) @(negedge clk);
    check(n_slow == first && errors_slow == 0, "a glitch gives no byte and no error");

    // A stop bit missing: a framing error, no byte; the line held low a
    // while (a break); then the next byte is read right.
    first = n_slow;
    drive(8'h5A, SLOW, 1'b0);
    line = 1'b0;
    repeat (3 * SLOW) @(negedge clk);
    line = 1'b1;
    repeat (2 * SLOW) @(negedge clk);
    check(errors_slow == 1 && n_slow == first, "a missing stop bit is an error, not a byte");
    drive(8'hC3, SLOW, 1'b1);
    repeat (SLOW) @(negedge clk);
    check(n_slow == first + 1 && got_slow[first] === 8'hC3 && errors_slow == 1,
          "the byte after the break");

    // The fast receiver takes bytes at its divider, and a line at the slow
    // rate is not its byte.
    first = n_fast;
    drive(8'h96, FAST, 1'b1);
    repeat (FAST) @(negedge clk);
    check(n_fast == first + 1 && got_fast[first] === 8'h96, "a byte at divider 7");
    first = n_fast + errors_fast;
    drive(8'h0F, SLOW, 1'b1);
    repeat (2 * SLOW) @(negedge clk);
    check(n_fast + errors_fast > first, "a slow line reaches the fast receiver as something");
    for (i = first - errors_fast; i < n_fast; i = i + 1)
      check(got_fast[i] !== 8'h0F, "a slow line is not taken for its byte at divider 7");

    // The transmitter into the receiver, back to back.
    repeat (20 * SLOW) @(negedge clk);
    loop = 1'b1;
    first = n_fast;
    for (i = 0; i < 256; i = i + 1) begin
      tx_data = i[7:0];
      tx_valid_fast = 1'b1;
      @(negedge clk);
      while (!tx_ready_fast) @(negedge clk);
    end
    tx_valid_fast = 1'b0;
    repeat (12 * SLOW) @(negedge clk);
    check(n_fast == first + 256, $sformatf("256 bytes looped at divider 7 (%0d)",
                                            n_fast - first));
    for (i = 0; i < 256; i = i + 1)
      check(got_fast[first+i] === i[7:0], $sformatf("looped byte %0d", i));

    $display("tb_uart: %0d checks passed", checks);
    $finish;
  end

endmodule
