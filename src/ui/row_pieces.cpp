#include "ui/row_pieces.h"

#include <QChar>
#include <algorithm>
#include <cassert>
#include <cstdint>

namespace brunsvoll {
namespace {

// How far before its nominal end a piece may end after a blank.
constexpr std::size_t kBlankReach = 512;

bool IsContinuation(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

// The code point that starts at byte `at` of valid UTF-8 `text`.
char32_t CodePointAt(std::string_view text, std::size_t at) {
  const auto b = static_cast<std::uint8_t>(text[at]);
  const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  char32_t code = length == 1 ? b : b & (0x7F >> length);
  for (int k = 1; k < length && at + static_cast<std::size_t>(k) < text.size(); ++k)
    code = (code << 6) | (static_cast<std::uint8_t>(text[at + static_cast<std::size_t>(k)]) & 0x3F);
  return code;
}

// True where a cut would split what the cursor treats as one character: a
// combining mark, a joiner or a variation selector joins the one before.
bool JoinsThePrevious(std::string_view text, std::size_t at) {
  const char32_t code = CodePointAt(text, at);
  return QChar::isMark(code) || code == 0x200D || (code >= 0xFE00 && code <= 0xFE0F) ||
         (code >= 0x1F3FB && code <= 0x1F3FF) || (code >= 0xE0100 && code <= 0xE01EF);
}

// The cut nearest the nominal end `nominal` (0 < nominal < text.size()).
std::size_t CutNear(std::string_view text, std::size_t nominal) {
  for (std::size_t at = nominal; at > nominal - kBlankReach; --at)
    if (text[at - 1] == ' ' || text[at - 1] == '\t') return at;
  std::size_t at = nominal;
  const std::size_t lowest = nominal - kBlankReach;
  while (at > lowest && (IsContinuation(text[at]) || JoinsThePrevious(text, at))) --at;
  if (at > lowest) return at;
  // Nothing but marks: the cut still falls between characters.
  for (at = nominal; IsContinuation(text[at]);) --at;
  return at;
}

}  // namespace

std::size_t RowPieces::Count(std::string_view block) {
  return block.size() <= kPieceBytes ? 1 : (block.size() - 1) / kPieceBytes + 1;
}

std::size_t RowPieces::Start(std::string_view block, std::size_t piece) {
  assert(piece < Count(block) && "a piece of the block");
  if (piece == 0) return 0;
  return CutNear(block, piece * kPieceBytes);
}

std::size_t RowPieces::End(std::string_view block, std::size_t piece) {
  return piece + 1 < Count(block) ? Start(block, piece + 1) : block.size();
}

std::size_t RowPieces::Of(std::string_view block, std::size_t column) {
  const std::size_t count = Count(block);
  if (count == 1) return 0;
  std::size_t piece = std::min(column / kPieceBytes, count - 1);
  if (piece + 1 < count && column >= Start(block, piece + 1)) return piece + 1;
  if (piece > 0 && column < Start(block, piece)) return piece - 1;
  return piece;
}

std::string_view RowPieces::Bytes(std::string_view block, std::size_t piece) {
  const std::size_t start = Start(block, piece);
  return block.substr(start, End(block, piece) - start);
}

}  // namespace brunsvoll
