// The log's line store under any mix of appended lines, edits anywhere, typed
// runs, Backspace, undo, redo and clear, against a plain model: the text as
// one string and, for every step, the text before and after it. After an undo
// the store holds the text before the step with every line appended since
// the step was made after it as whole lines, and after a redo the text after
// the step with those lines: an undo or redo never changes an appended line.
// The history stays within its bound, and forgets only its oldest steps.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "log/linestore.h"

namespace {

using brunsvoll::LineStore;
using brunsvoll::TextPos;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The model's text: blocks joined by "\n".
FUZZ_HARNESS std::string StoreText(const LineStore& store) {
  return store.Text({0, 0}, store.End());
}

// `text` with `lines` appended as the store appends them: in the place of an
// empty last block, or after a last line they end.
FUZZ_HARNESS std::string WithLines(std::string text, const std::vector<std::string>& lines,
                                   std::size_t first) {
  if (first == lines.size()) return text;
  if (!text.empty() && text.back() != '\n') text += '\n';
  for (std::size_t k = first; k < lines.size(); ++k) text.append(lines[k]) += '\n';
  return text;
}

struct Step {
  std::string before, after;
  std::size_t appended_at;  // the lines appended before the step was made
  bool typing;
  TextPos from, end;
};

class Model {
 public:
  explicit Model(std::size_t limit) : store_(limit) {}

  FUZZ_HARNESS void Append(Input& in) {
    static constexpr char kAlphabet[] = "0a: 1";
    std::string line;
    for (int n = in.Byte() % 12; n > 0; --n) line += kAlphabet[in.Byte() % 5];
    store_.AppendLine(line);
    appended_.push_back(line);
    text_ = WithLines(std::move(text_), appended_, appended_.size() - 1);
    cursor_ = store_.End();
    FUZZ_CHECK(StoreText(store_) == text_, "append: " + text_);
  }

  // A position that exists, from two bytes.
  FUZZ_HARNESS TextPos Pos(Input& in) const {
    const std::size_t line = in.Byte() % store_.BlockCount();
    return {line, in.Byte() % (store_.Block(line).size() + 1)};
  }
  FUZZ_HARNESS std::size_t Offset(TextPos pos) const {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < pos.line; ++i) offset += store_.Block(i).size() + 1;
    return offset + pos.column;
  }

  FUZZ_HARNESS void Edit(TextPos from, TextPos to, std::string_view text, bool typing) {
    if (to < from) std::swap(from, to);
    const std::size_t a = Offset(from), b = Offset(to);
    const TextPos end = store_.Replace(from, to, text, typing);
    cursor_ = end;
    if (from == to && text.empty()) return;  // no edit, no step
    std::string after = text_;
    after.replace(a, b - a, text);
    redo_.clear();
    const bool joins = typing && from == to && text.find('\n') == std::string_view::npos &&
                       !undo_.empty() && undo_.back().typing &&
                       undo_.back().appended_at == appended_.size() && undo_.back().end == from &&
                       undo_.back().from.line == from.line;
    if (joins) {
      undo_.back().after = after;
      undo_.back().end = end;
    } else {
      undo_.push_back(Step{text_, after, appended_.size(), typing, from, end});
    }
    text_ = std::move(after);
    FUZZ_CHECK(StoreText(store_) == text_, "edit: " + text_);
    CheckHistory();
  }

  // After an undo, the text before the step with every line appended since
  // it was made after it; after a redo, the text after the step with them.
  FUZZ_HARNESS void Undo() {
    const auto end = store_.Undo();
    FUZZ_CHECK(end.has_value() == !undo_.empty(), "undo when there is a step");
    if (!end) return;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    Expect(WithLines(step.before, appended_, step.appended_at), "undo");
    step.typing = false;
    redo_.push_back(std::move(step));
    Cursor(*end);
    CheckHistory();
  }

  FUZZ_HARNESS void Redo() {
    const auto end = store_.Redo();
    FUZZ_CHECK(end.has_value() == !redo_.empty(), "redo when there is a step");
    if (!end) return;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    Expect(WithLines(step.after, appended_, step.appended_at), "redo");
    undo_.push_back(std::move(step));
    Cursor(*end);
    CheckHistory();
  }

  void Clear() {
    store_.Clear();
    text_.clear();
    undo_.clear();
    redo_.clear();
    appended_.clear();
    cursor_ = {};
  }

  // The history within its bound, only its oldest steps forgotten.
  FUZZ_HARNESS void CheckHistory() {
    FUZZ_CHECK(store_.HistoryBytes() <= store_.HistoryLimit(),
               std::to_string(store_.HistoryBytes()));
    FUZZ_CHECK(store_.UndoSteps() <= undo_.size() && store_.RedoSteps() <= redo_.size(), "");
    while (undo_.size() > store_.UndoSteps()) undo_.pop_front();
    while (redo_.size() > store_.RedoSteps()) redo_.pop_front();
    FUZZ_CHECK(store_.CanUndo() == !undo_.empty() && store_.CanRedo() == !redo_.empty(), "");
  }

  TextPos cursor() const { return cursor_; }
  std::size_t BlockSize(std::size_t line) const { return store_.Block(line).size(); }

 private:
  FUZZ_HARNESS void Expect(std::string expected, const char* what) {
    FUZZ_CHECK(StoreText(store_) == expected,
               std::string(what) + ": " + StoreText(store_) + " | " + expected);
    text_ = std::move(expected);
  }
  void Cursor(TextPos end) {
    FUZZ_CHECK(store_.Clamp(end) == end, "a cursor position that exists");
    cursor_ = end;
  }

  LineStore store_;
  std::string text_;
  std::deque<Step> undo_, redo_;
  std::vector<std::string> appended_;  // since the last clear
  TextPos cursor_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t bound = in.Byte();
  Model model(bound < 128 ? 300 + std::size_t{bound} * 40 : std::size_t{1} << 20);
  static constexpr std::string_view kTexts[] = {"", "x", "\n", "yz\nw", "\n\n", "long text"};
  while (!in.Empty()) {
    switch (in.Byte() % 8) {
      case 0:
        model.Append(in);
        break;
      case 1: {
        const TextPos a = model.Pos(in), b = model.Pos(in);
        model.Edit(a, b, kTexts[in.Byte() % 6], false);
        break;
      }
      case 2:
        for (int n = in.Byte() % 6; n > 0; --n)
          model.Edit(model.cursor(), model.cursor(), in.Byte() % 7 == 0 ? "\n" : "q", true);
        break;
      case 3: {  // Backspace
        TextPos from = model.cursor();
        if (from.column > 0)
          --from.column;
        else if (from.line > 0)
          from = {from.line - 1, model.BlockSize(from.line - 1)};
        model.Edit(from, model.cursor(), "", false);
        break;
      }
      case 4:
      case 5:
        model.Undo();
        break;
      case 6:
        model.Redo();
        break;
      default:
        if (in.Byte() % 4 == 0) model.Clear();
        break;
    }
    model.CheckHistory();
  }
  return 0;
}
