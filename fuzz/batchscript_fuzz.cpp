// The batch driver's script reader and line parser on any bytes, delivered
// in reads of any sizes, with interrupted reads and a read error at any
// byte: the lines against a second split of the bytes (with the line bound
// and the error where they fall), and each line's command, name and rest
// against the line they came from.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "tools/batchscript/script.h"

namespace {

using brunsvoll::batchscript::LineStatus;

class Reads final : public brunsvoll::batchscript::ByteSource {
 public:
  Reads(const std::string& text, std::uint32_t seed, std::size_t largest, std::size_t fail_at)
      : text_(text), state_(seed | 1), largest_(largest), fail_at_(fail_at) {}

  FUZZ_HARNESS long Read(char* into, std::size_t size) override {
    const std::uint32_t r = Next();
    if (r % 7 == 0) {  // a signal interrupts about one read in seven
      errno = EINTR;
      return -1;
    }
    if (given_ >= fail_at_) {
      errno = EIO;
      return -1;
    }
    std::size_t n = std::min({size, std::size_t{1} + r % largest_, text_.size() - given_});
    n = std::min(n, fail_at_ - given_);
    std::memcpy(into, text_.data() + given_, n);
    given_ += n;
    return static_cast<long>(n);
  }

 private:
  FUZZ_HARNESS std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  const std::string& text_;
  std::uint32_t state_;
  std::size_t largest_;
  std::size_t fail_at_;
  std::size_t given_ = 0;
};

struct Lines {
  std::vector<std::string> lines;
  LineStatus end = LineStatus::kEnd;
};

// The bytes a reader can see (all of them, or those before the read that
// fails) split at line feeds once more.
FUZZ_HARNESS Lines SecondSplit(const std::string& text, std::size_t fail_at, std::size_t bound) {
  Lines expected;
  const std::string seen = text.substr(0, std::min(text.size(), fail_at));
  std::size_t start = 0;
  for (;;) {
    const std::size_t feed = seen.find('\n', start);
    const std::string line =
        seen.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
    if (line.size() > bound) {
      expected.end = LineStatus::kTooLong;
      return expected;
    }
    if (feed == std::string::npos) {
      if (fail_at <= text.size()) {
        expected.end = LineStatus::kReadError;
      } else if (!line.empty()) {
        expected.lines.push_back(line);
      }
      return expected;
    }
    expected.lines.push_back(line);
    start = feed + 1;
  }
}

void CheckLine(const std::string& line) {
  const auto parsed = brunsvoll::batchscript::ParseLine(line);
  std::string body = line;
  if (!body.empty() && body.back() == '\r') body.pop_back();
  if (body.empty() || body[0] == '#') {
    FUZZ_CHECK(!parsed, line);
    return;
  }
  FUZZ_CHECK(parsed.has_value(), line);
  FUZZ_CHECK(parsed->command.find(' ') == std::string::npos, line);
  if (body.find(' ') == std::string::npos)
    FUZZ_CHECK(parsed->command == body && parsed->args.empty(), line);
  else
    FUZZ_CHECK(parsed->command + " " + parsed->args == body, line);

  const auto [name, rest] = brunsvoll::batchscript::SplitName(parsed->args);
  FUZZ_CHECK(name.find(' ') == std::string::npos, parsed->args);
  FUZZ_CHECK(rest.empty() ? (name == parsed->args || name + " " == parsed->args)
                          : name + " " + rest == parsed->args,
             parsed->args);

  // "wait": one to nine decimal digits and nothing else.
  const std::optional<int> ms = brunsvoll::batchscript::ParseMilliseconds(parsed->args);
  const std::string& a = parsed->args;
  int value = -1;
  const bool digits = !a.empty() && a.size() <= 9 &&
                      a.find_first_not_of("0123456789") == std::string::npos &&
                      std::from_chars(a.data(), a.data() + a.size(), value).ec == std::errc();
  FUZZ_CHECK(ms.has_value() == digits && (!ms || *ms == value), a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto bound = in.ConsumeIntegralInRange<std::size_t>(0, 80);
  const auto seed = in.ConsumeIntegral<std::uint32_t>();
  const auto largest = in.ConsumeIntegralInRange<std::size_t>(1, 100);
  const auto fail = in.ConsumeIntegral<std::uint16_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();
  const std::size_t fail_at = fail < 0x8000 ? fail : std::string::npos;

  Reads source(text, seed, largest, fail_at);
  brunsvoll::batchscript::LineReader reader(source, bound);
  Lines got;
  std::string line;
  while ((got.end = reader.Next(line)) == LineStatus::kLine) {
    FUZZ_CHECK(line.size() <= bound && line.find('\n') == std::string::npos, line);
    got.lines.push_back(line);
    CheckLine(line);
  }
  // The end stays where it is.
  FUZZ_CHECK(reader.Next(line) == got.end && line.empty(), "");
  FUZZ_CHECK((got.end == LineStatus::kReadError) == (reader.error() == EIO), "");

  const Lines expected = SecondSplit(text, fail_at, bound);
  FUZZ_CHECK(got.end == expected.end, "ended " + std::to_string(static_cast<int>(got.end)) +
                                          " instead of " +
                                          std::to_string(static_cast<int>(expected.end)));
  FUZZ_CHECK(got.lines == expected.lines, std::to_string(got.lines.size()) + " lines instead of " +
                                              std::to_string(expected.lines.size()));
  return 0;
}
