// The batch script as text: lines, their bound, and what a read may do
// (come in pieces, be interrupted, fail).
#include "tools/batchscript/script.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace brunsvoll::batchscript {
namespace {

// Hands out `text` in reads of at most `piece` bytes; the reads listed in
// `interrupted` fail with EINTR first, and once `fail_at` bytes have gone
// every read fails with EIO.
class Pieces final : public ByteSource {
 public:
  // The defaults interrupt no call and, with npos, never fail, so a case names only the trouble it
  // needs.
  Pieces(std::string text, std::size_t piece, std::vector<int> interrupted = {},
         std::size_t fail_at = std::string::npos)
      : text_(std::move(text)),
        piece_(piece),
        interrupted_(std::move(interrupted)),
        fail_at_(fail_at) {}

  // Each call makes one outcome: an interruption, a failure or up to piece_ bytes. Once the text
  // is used up the count is 0, which tells the reader the input has ended.
  long Read(char* into, std::size_t size) override {
    // Failed calls are counted too, so a retry moves on to the next index. With {0, 1, 3} and
    // two-byte pieces, calls 0 and 1 fail, call 2 gives "ab", call 3 fails and call 4 gives the
    // line feed and "c".
    const int call = calls_++;
    for (const int i : interrupted_)
      if (i == call) {
        errno = EINTR;
        return -1;
      }
    // Nothing resets this, so the error repeats on every later call; a limit of 0 fails the very
    // first one.
    if (given_ >= fail_at_) {
      errno = EIO;
      return -1;
    }
    std::size_t n = std::min({size, piece_, text_.size() - given_});
    // The read before the failure is cut short, so exactly fail_at_ bytes are handed out. given_
    // is below fail_at_ here, so the subtraction cannot wrap.
    if (fail_at_ != std::string::npos) n = std::min(n, fail_at_ - given_);
    std::memcpy(into, text_.data() + given_, n);
    given_ += n;
    return static_cast<long>(n);
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::vector<int> interrupted_;
  std::size_t fail_at_;
  std::size_t given_ = 0;
  int calls_ = 0;
};

struct Read {
  std::vector<std::string> lines;
  // The first status other than kLine, which is what stopped the reading.
  LineStatus end;
  std::string problem;
};

// Collects lines until Next gives another status, then keeps that status and the reader's message.
// Text left over when the reading stops on an error or an overlong line is not added.
Read ReadAll(ByteSource& source, std::size_t bound) {
  LineReader reader(source, bound);
  Read r;
  std::string line;
  while ((r.end = reader.Next(line)) == LineStatus::kLine) r.lines.push_back(line);
  r.problem = reader.Problem();
  return r;
}

// Every case runs with a bound of 8 bytes. The line feed is outside the bound but a carriage
// return is inside: "12345678" fits with its line feed, while the same digits with a carriage
// return make 9 bytes and are refused. In the read error case the bytes end after "c", and that
// unfinished line must not come out as a line.
TEST(ScriptLines, ReadsLinesWhateverTheReadsDeliver) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* name;
    std::string text;
    std::size_t piece;
    std::vector<int> interrupted;
    std::size_t fail_at;
    Lines lines;
    LineStatus end;
    std::string problem;
  } cases[] = {
      {"whole lines", "a b\nc\n", 100, {}, std::string::npos, {"a b", "c"}, LineStatus::kEnd, ""},
      {"a last line without a line feed",
       "a\nb",
       100,
       {},
       std::string::npos,
       {"a", "b"},
       LineStatus::kEnd,
       ""},
      {"empty lines are lines", "\n\n", 100, {}, std::string::npos, {"", ""}, LineStatus::kEnd, ""},
      {"one byte a read", "ab\ncd\n", 1, {}, std::string::npos, {"ab", "cd"}, LineStatus::kEnd, ""},
      {"interrupted reads are retried",
       "ab\ncd\n",
       2,
       {0, 1, 3},
       std::string::npos,
       {"ab", "cd"},
       LineStatus::kEnd,
       ""},
      {"a line of exactly the bound",
       "12345678\n",
       3,
       {},
       std::string::npos,
       {"12345678"},
       LineStatus::kEnd,
       ""},
      {"one byte past the bound",
       "ok\n123456789\nnot read\n",
       4,
       {},
       std::string::npos,
       {"ok"},
       LineStatus::kTooLong,
       "a line longer than 8 bytes"},
      {"a carriage return counts",
       "12345678\r\n",
       100,
       {},
       std::string::npos,
       {},
       LineStatus::kTooLong,
       "a line longer than 8 bytes"},
      {"a read error is no end",
       "ab\ncd\nef\n",
       2,
       {},
       4,
       {"ab"},
       LineStatus::kReadError,
       "cannot read the script: Input/output error"},
      {"a read error at once",
       "ab\n",
       2,
       {},
       0,
       {},
       LineStatus::kReadError,
       "cannot read the script: Input/output error"},
  };
  for (const auto& c : cases) {
    Pieces source(c.text, c.piece, c.interrupted, c.fail_at);
    const Read r = ReadAll(source, 8);
    EXPECT_EQ(r.lines, c.lines) << c.name;
    EXPECT_EQ(r.end, c.end) << c.name;
    EXPECT_EQ(r.problem, c.problem) << c.name;
  }
}

TEST(ScriptLines, CommandsAndNames) {
  const struct {
    const char* name;
    std::string line;
    // False means ParseLine returns no value; verb and args are then not compared.
    bool command;
    std::string verb;
    std::string args;
  } cases[] = {
      {"a command alone", "cancel", true, "cancel", ""},
      {"the rest after one space, spaces kept", "set Edit1  a b ", true, "set", "Edit1  a b "},
      {"a trailing carriage return is dropped", "press Button2\r", true, "press", "Button2"},
      {"only one carriage return", "set Edit1 x\r\r", true, "set", "Edit1 x\r"},
      {"a blank line", "", false, "", ""},
      {"a lone carriage return", "\r", false, "", ""},
      {"a comment", "# press Button2", false, "", ""},
      {"a space first: an empty command", " press", true, "", "press"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseLine(c.line);
    // ASSERT leaves the test on a mismatch, so past the next line parsed holds a value and may be
    // dereferenced.
    ASSERT_EQ(parsed.has_value(), c.command) << c.name;
    if (!parsed) continue;
    EXPECT_EQ(parsed->command, c.verb) << c.name;
    EXPECT_EQ(parsed->args, c.args) << c.name;
  }
  // Only the first space separates; the two spaces inside the rest must survive, and a name alone
  // gives an empty rest.
  EXPECT_EQ(SplitName("Edit1 a  b"), (std::pair<std::string, std::string>{"Edit1", "a  b"}));
  EXPECT_EQ(SplitName("Edit1"), (std::pair<std::string, std::string>{"Edit1", ""}));
}

// Only plain digits count: a sign, a trailing space or an empty text gives no value. 1000000000 is
// refused although an int could hold it.
TEST(ScriptLines, Milliseconds) {
  const struct {
    const char* text;
    std::optional<int> ms;
  } cases[] = {{"0", 0},
               {"250", 250},
               {"999999999", 999999999},
               {"1000000000", std::nullopt},
               {"", std::nullopt},
               {"-5", std::nullopt},
               {"+5", std::nullopt},
               {"5 ", std::nullopt},
               {"soon", std::nullopt}};
  // The quotes in the message make the empty text and the trailing space visible.
  for (const auto& c : cases) EXPECT_EQ(ParseMilliseconds(c.text), c.ms) << "'" << c.text << "'";
}

}  // namespace
}  // namespace brunsvoll::batchscript
