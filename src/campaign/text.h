// The report's texts: numbers in the C locale (a report reads the same
// whatever the user's language), and the quoting of CSV, XML and HTML.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brunsvoll::campaign {

// `decimals` digits after a '.', rounded to nearest; never "-0.00".
std::string Decimal(long double value, int decimals);

// A CSV field (RFC 4180): quoted when it holds a comma, quote or line break.
std::string CsvField(std::string_view text);

// Text for XML and HTML: & < > " ' escaped, and every character XML 1.0
// cannot carry as U+FFFD: bytes that are not UTF-8 (encoded surrogates
// among them), control characters other than tab and line feed, U+FFFE and
// U+FFFF.
std::string XmlText(std::string_view text);

// A name (a frame's, a suite's, a port's, a folder's) as every file of the
// report and standard output write it: UTF-8 on one line, whatever bytes the
// name holds. A backslash is written "\\", a tab "\t", a line feed "\n", a
// carriage return "\r"; each byte of another control character (U+0000 to
// U+001F, U+007F to U+009F), of U+2028, U+2029, U+FFFE, U+FFFF, and each byte
// that is not part of valid UTF-8 is written "\xHH" (two lowercase hex
// digits). Everything else stays as it is, so a plain name reads unchanged.
std::string EscapedName(std::string_view name);

// The bytes of a name that EscapedName wrote, exactly (so a name makes the
// round trip through the report whatever it holds). False for a backslash
// followed by anything but another backslash, 't', 'n', 'r', or 'x' and two
// hex digits (either case). Every other byte is taken as it is.
bool UnescapedName(std::string_view text, std::string& name);

// A name that is safe as a part of a file name: letters, digits, '-', '_',
// '.', '+' kept, every other byte '_'.
std::string FileSafe(std::string_view name);

// The stem of a frame's files (the report's kept frames, the exported
// vectors): its index in the campaign as five digits or more, '-', its
// name made file-safe: "00042-impulse-3-512".
std::string FrameStem(std::size_t index, std::string_view name);

}  // namespace brunsvoll::campaign
