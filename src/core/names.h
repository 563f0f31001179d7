// File and port names between the system and the edit boxes.
//
// On Linux a name is a string of bytes, which need not be UTF-8; an edit box
// holds UTF-16 text. The mapping between them is lossless: valid UTF-8
// decodes as usual, and each byte of an invalid sequence becomes the lone
// surrogate U+DC00 + byte (U+DC80..U+DCFF), which encodes back to that byte.
// So every name, typed or chosen, reaches the system exactly as it was.
//
// A lone surrogate outside U+DC80..U+DCFF, which no decoded name holds,
// encodes as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace brunsvoll {

std::u16string DecodeName(std::string_view bytes);
std::string EncodeName(std::u16string_view text);

}  // namespace brunsvoll
