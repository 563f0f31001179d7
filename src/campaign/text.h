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

// Text for XML and HTML: & < > " ' escaped, bytes that are not UTF-8 as
// U+FFFD, and control characters other than tab and line feed as U+FFFD
// (XML 1.0 cannot carry them).
std::string XmlText(std::string_view text);

// A name that is safe as a part of a file name: letters, digits, '-', '_',
// '.', '+' kept, every other byte '_'.
std::string FileSafe(std::string_view name);

// The stem of a frame's files (the report's kept frames, the exported
// vectors): its index in the campaign as five digits or more, '-', its
// name made file-safe: "00042-impulse-3-512".
std::string FrameStem(std::size_t index, std::string_view name);

}  // namespace brunsvoll::campaign
