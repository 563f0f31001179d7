// A long block laid out in pieces. Qt lays a block out whole, in a time that
// grows with the square of the length of a run without a break opportunity
// (a line of 16 MiB of one letter takes hours), so a block longer than
// kPieceBytes is cut into pieces of about that many bytes, each laid out on
// its own, and only the pieces on screen are laid out. A block up to that
// length is one piece, laid out as before.
//
// A piece ends after a blank near its nominal end when there is one, so that
// text with blanks wraps there; in a run without one it ends at the nominal
// end, and the run breaks there as at the box's width. No cut falls inside a
// character or before a combining mark. Where the pieces of a block start
// depends only on its bytes near each nominal end: finding the piece of a
// position looks at no other part of the block.
#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

namespace brunsvoll {

class RowPieces {
 public:
  static constexpr std::size_t kPieceBytes = 4096;

  static std::size_t Count(std::string_view block);
  // The byte where piece `piece` starts (0 for the first).
  static std::size_t Start(std::string_view block, std::size_t piece);
  // The byte after the piece's last one.
  static std::size_t End(std::string_view block, std::size_t piece);
  // The piece that holds byte column `column`: a cut belongs to the piece it
  // starts, the block's end to its last piece.
  static std::size_t Of(std::string_view block, std::size_t column);
  static std::string_view Bytes(std::string_view block, std::size_t piece);
};

}  // namespace brunsvoll
