// A simulation's outputs judged as a board's answers: for every frame of an
// export's vectors.txt (vectors.h), the answer the simulated RTL wrote as
// NNNNN-NAME.out.hex, turned back into the 1024 bytes a board sends (each
// value in bits 17..0 of a big-endian word, bits 31..18 zero unless the
// simulation set them), is judged with the frame of NNNNN-NAME.in.hex as a
// campaign judges a board's answer (Judge, result.h), and handed to a sink
// as the replay's frames are (replay.h), port "simulation".
//
// A frame without an output, or with fewer than 256 values, is NO ANSWER; a
// frame vectors.txt marks "skipped" is SKIPPED. The files come from a
// simulator, a bench or a person: only regular files are read, each bounded
// (bounded_read.h), and a file that breaks its format ends the judging with
// an error naming it:
//
//   vectors.txt             at most kMaxVectorsEntries lines of at most
//                           kMaxVectorsLineBytes bytes, naming suites whose
//                           different names take at most kMaxVectorsSuiteBytes;
//                           lines starting with '#' are comments
//   NNNNN-NAME.in.hex       exactly 128 words, one a line, 1 to 8 hex digits
//   NNNNN-NAME.out.hex      at most 256 values, one a line, 1 to 5 hex digits
//
// (a line may end in a carriage return; a last line needs no line feed).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "campaign/replay.h"
#include "campaign/runner.h"

namespace brunsvoll::campaign {

inline constexpr char kSimulationPort[] = "simulation";
inline constexpr std::size_t kMaxVectorsEntries = 1000000;
inline constexpr std::size_t kMaxVectorsLineBytes = 65536;
inline constexpr std::size_t kMaxVectorsSuiteBytes = std::size_t{64} << 20;

// The suites the frames of DIR/vectors.txt name, by index, read ahead (for
// the report); false with `error` when vectors.txt cannot be read or breaks
// its format.
bool OutputsSuites(const std::string& dir, std::vector<std::string>& suites, std::string& error);

// Judges the output of every frame of DIR/vectors.txt (bit-exact too when
// `bit_exact`) and hands its result to `sink`, in the file's order. A file that cannot be read or breaks its
// format ends the judging with its error, which names the file (`frames`
// then counts the frames judged before it).
ReplayOutcome JudgeOutputs(const std::string& dir, ResultSink& sink, bool bit_exact = false);

}  // namespace brunsvoll::campaign
