/*
 * Reads the requested suites into one plan and writes each frame's words as hex text, beside the
 * bins the fixed-point FFT gives for them. The order matters: the suites are added to the plan
 * before the folder is touched, so a suite that cannot be read leaves an earlier export as it was.
 * Then old vector files are removed, the twiddle file is written, and the index is opened and
 * gains a line a frame. The first failure ends the export with its text in the outcome's error and
 * ok still false; files written by then stay.
 */
#include "campaign/vectors.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "campaign/text.h"
#include "check/board_check.h"
#include "check/exact_dft.h"
#include "core/failure_reasons.h"
#include "core/filelayer.h"
#include "fft/twiddle_table.h"

namespace brunsvoll::campaign {
namespace {

namespace bf = board_frame;

// The width is a minimum, so a larger value would come out longer; BinsHex counts on FieldWord to
// fit 5 digits. The line feed belongs to the result: 255 at 5 digits gives "000ff" and a line
// feed.
std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x\n", digits, value);
  return text;
}

// Tabs, line breaks and backslashes escaped: one field of vectors.txt.
std::string Field(const std::string& s) {
  // Doubling the backslash keeps the escapes reversible: a real tab becomes \t, while a backslash
  // followed by the letter t becomes \\t.
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Whether `name` is a frame's vector file: five digits, '-', a name, and a
// .hex suffix of the export's or of a simulation's.
bool IsVectorFile(const std::string& name) {
  // The length test comes first because name[5] and the loop below index without a check.
  // vectors.txt and twiddles.hex have no '-' at that place, so MakeFolder's sweep passes them by.
  if (name.size() < 6 || name[5] != '-') return false;
  for (std::size_t i = 0; i < 5; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return name.ends_with(kInputSuffix) || name.ends_with(kExpectedSuffix) ||
         name.ends_with(kOutputSuffix);
}

bool MakeFolder(const std::string& dir, std::string& error) {
  struct stat st {};
  // Makes one level only, so the parent must exist. EEXIST is no failure yet: the stat below tells
  // a folder from a file of that name.
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot make the folder " + dir + ": " + SystemReason(errno);
    return false;
  }
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = dir + " is not a folder";
    return false;
  }
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    error = "cannot read the folder " + dir + ": " + SystemReason(errno);
    return false;
  }
  // Names are gathered first and removed after closedir, since POSIX leaves open what readdir
  // returns for entries removed during the scan.
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d))
    if (IsVectorFile(e->d_name)) stale.push_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : stale) {
    const std::string path = dir + "/" + name;
    struct stat entry {};
    // lstat does not follow links, so a link with a matching name is itself removed, while a real
    // folder of that name is left alone.
    if (::lstat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode)) continue;
    // ENOENT passes because a file that is already gone is the wanted result.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      error = "cannot remove the earlier " + path + ": " + SystemReason(errno);
      return false;
    }
  }
  return true;
}

bool Append(File& file, const std::string& path, const std::string& text, std::string& error) {
  const Result<std::size_t> written = file.Write(text.data(), text.size());
  if (written.error == 0) return true;
  error = "cannot write " + path + ": " + SystemReason(written.error);
  return false;
}

// Callers test the returned pointer before they write through it; the error text only explains a
// null one.
std::unique_ptr<File> Create(const std::string& path, std::string& error) {
  auto file = PosixFiles().CreateAnew(path);
  if (file.error != 0) error = "cannot write " + path + ": " + SystemReason(file.error);
  return std::move(file.value);
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  const auto file = Create(path, error);
  return file && Append(*file, path, text, error);
}

struct Marks {
  bool out_of_range = false;
  bool wraps = false;
};

// The two marks are independent: the range mark comes from the exact transform, the wrap mark from
// the fixed-point run. A constant real input of 1024 sums to 131072 in bin 0, one past the 18-bit
// maximum, and is marked; 1023 gives 130944 and is not.
Marks MarksOf(const FrameWords& words, const FixedFftRun& reference) {
  std::array<std::int32_t, kFftSize> re{}, im{};
  for (std::size_t n = 0; n < kFftSize; ++n) {
    const bf::Halves h = bf::SplitWord(words[n]);
    re[n] = h.re;
    im[n] = h.im;
  }
  const ExactSpectrum exact = ExactDft128(re, im);
  Marks m;
  m.wraps = reference.wrapped;
  for (std::size_t k = 0; k < kFftSize; ++k)
    if (!InFieldRange(exact.re[k].value) || !InFieldRange(exact.im[k].value)) m.out_of_range = true;
  return m;
}

std::string MarksText(const Marks& m) {
  if (m.out_of_range && m.wraps) return "out-of-range,wraps";
  if (m.out_of_range) return "out-of-range";
  if (m.wraps) return "wraps";
  return "-";
}

// The frame's two .hex files; its line of vectors.txt.
bool ExportFrame(const PlannedFrame& f, const Plan& plan, const std::string& dir, File& index,
                 ExportOutcome& out) {
  const std::string stem = FrameStem(f.index, f.name);
  const std::string tolerance = f.tolerance ? std::to_string(*f.tolerance) : "default";
  std::string marks;
  // A frame without bytes is no failure: it is kept in the outcome and still gets its index line,
  // with the reason as its marks.
  if (!f.bytes) {
    marks = "skipped: " + f.problem;
    out.skipped.push_back(f);
  } else {
    // Dereferenced without a test, so a planned frame whose bytes are set must hold one whole
    // frame.
    const FrameWords words = *FrameWordsOf(*f.bytes);
    const FixedFftRun reference = RunFixedFft(words);
    const Marks m = MarksOf(words, reference);
    // Both files come before the index line, so a line without "skipped" names files whose writing
    // succeeded.
    if (!WriteText(dir + "/" + stem + kInputSuffix, InputHex(words), out.error) ||
        !WriteText(dir + "/" + stem + kExpectedSuffix, BinsHex(reference.bins), out.error))
      return false;
    ++out.frames;
    out.out_of_range += m.out_of_range ? 1 : 0;
    out.wrapping += m.wraps ? 1 : 0;
    marks = MarksText(m);
  }
  return Append(index, dir + "/" + kVectorsIndex,
                stem + "\t" + Field(f.name) + "\t" + Field(plan.suites()[f.suite].name) + "\t" +
                    tolerance + "\t" + Field(marks) + "\n",
                out.error);
}

}  // namespace

std::string InputHex(const FrameWords& words) {
  std::string text;
  text.reserve(9 * words.size());
  for (const std::uint32_t w : words) text += Hex(w, 8);
  return text;
}

std::string BinsHex(const FixedBins& bins) {
  std::string text;
  text.reserve(6 * kAnswerParts);
  for (std::size_t k = 0; k < kFftSize; ++k) {
    // Real before imaginary, the order in which ReadBoardAnswer takes the board's words. A value
    // of -1 is written 3ffff.
    text += Hex(bf::FieldWord(bins.re[k]), 5);
    text += Hex(bf::FieldWord(bins.im[k]), 5);
  }
  return text;
}

ExportOutcome ExportVectors(const ExportRequest& request) {
  ExportOutcome out;
  Plan plan;
  for (const std::string& suite : request.suites)
    if (!AddSuites(suite, request.tolerance, request.base, plan, out.error)) return out;
  if (plan.size() == 0) {
    out.error = "no frame to export";
    return out;
  }
  if (!MakeFolder(request.dir, out.error) ||
      !WriteText(request.dir + "/" + kTwiddleRomFile, TwiddleRomHex(), out.error))
    return out;
  const std::string path = request.dir + "/" + kVectorsIndex;
  const auto index = Create(path, out.error);
  if (!index || !Append(*index, path, "# stem\tname\tsuite\ttolerance\tmarks\n", out.error))
    return out;
  for (std::size_t i = 0; i < plan.size(); ++i)
    if (!ExportFrame(plan.Frame(i), plan, request.dir, *index, out)) return out;
  // Reached even when each frame was skipped, so ok can go with a frames count of zero.
  out.ok = true;
  return out;
}

}  // namespace brunsvoll::campaign
