// Vectors for a simulation of the board's RTL: every frame of a campaign's
// suites (read as a campaign reads them, plan.h) written as the files an HDL
// test bench reads with $readmemh, beside the answer the reference
// fixed-point FFT (check/fixed_fft.h) gives to it.
//
// The folder holds, for the frame of index I (from 0) and name NAME, under
// the stem NNNNN-NAME that the report's kept frames use:
//
//   NNNNN-NAME.in.hex        the frame's 128 words, one a line, 8 hex digits
//                            (imaginary half in bits 31..16, real half in
//                            bits 15..0)
//   NNNNN-NAME.expected.hex  the reference's answer: 256 lines, bin 0 real,
//                            bin 0 imaginary, bin 1 real, ..., each the
//                            18-bit value as 5 hex digits (two's complement)
//   vectors.txt              a first line starting with '#', then one line a
//                            frame: stem, name, suite, tolerance ("default"
//                            or a whole number), marks, separated by tabs
//                            (a tab, line break or backslash in a field
//                            written \t, \n, \r, \\). The marks are "-", or
//                            "out-of-range" (the exact transform leaves the
//                            18-bit range), "wraps" (a result inside the
//                            reference leaves 18 bits), both joined by ',';
//                            or "skipped: WHY" for a frame file that is no
//                            frame: it has no .hex files.
//   twiddles.hex             the 64 twiddles of the workbench's table at the
//                            scale 512, one a line, 8 hex digits: -SIN_CONV
//                            in bits 31..16, COS_CONV in bits 15..0 (the
//                            RTL's twiddle ROM reads it)
//
// A simulation writes NNNNN-NAME.out.hex beside them, in the format of
// .expected.hex. An export removes the .hex files of frames an earlier
// export (or simulation) left in the folder, and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "campaign/plan.h"
#include "check/fixed_fft.h"

namespace brunsvoll::campaign {

inline constexpr char kVectorsIndex[] = "vectors.txt";
inline constexpr char kTwiddleRomFile[] = "twiddles.hex";
inline constexpr char kInputSuffix[] = ".in.hex";
inline constexpr char kExpectedSuffix[] = ".expected.hex";
inline constexpr char kOutputSuffix[] = ".out.hex";

// The files' texts (twiddles.hex is TwiddleRomHex of fft/twiddle_table.h).
std::string InputHex(const FrameWords& words);
std::string BinsHex(const FixedBins& bins);

struct ExportRequest {
  std::vector<std::string> suites;        // as SUITE arguments: built-in names, folders, files
  std::string base;                       // relative suite paths are read from here ("": cwd)
  std::optional<std::int32_t> tolerance;  // nothing: the check's default rule
  std::string dir;                        // the folder, made when missing
};

struct ExportOutcome {
  bool ok = false;
  std::string error;       // why not: a suite that cannot be read, a file that cannot be written
  std::size_t frames = 0;  // frames with vectors
  std::size_t out_of_range = 0, wrapping = 0;
  std::vector<PlannedFrame> skipped;  // frame files that are no frame
};

// Writes the vectors of every frame of the suites.
ExportOutcome ExportVectors(const ExportRequest& request);

}  // namespace brunsvoll::campaign
