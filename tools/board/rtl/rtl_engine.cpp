#include "tools/board/rtl/rtl_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Vbv_board_core.h"
#include "core/board_frame.h"
#include "fft/twiddle_table.h"
#include "verilated.h"

namespace brunsvoll::board {
namespace {

namespace bf = board_frame;

// The ROM's file as the RTL names it by default (bv_board_core's
// TWIDDLE_FILE), read from the working folder.
constexpr char kRomFile[] = "twiddles.hex";

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// A private folder holding the ROM's text as kRomFile, removed with its file
// when done.
class RomFolder {
 public:
  bool Make(std::string& error) {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base && *base ? base : "/tmp") + "/brunsvoll-rtl-XXXXXX";
    if (!::mkdtemp(path_.data())) {
      error = Reason("cannot make a private folder for the RTL's twiddle ROM in " +
                     path_.substr(0, path_.rfind('/')));
      path_.clear();
      return false;
    }
    const std::string file = path_ + "/" + kRomFile;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      error = Reason("cannot write the RTL's twiddle ROM " + file);
      return false;
    }
    const std::string text = TwiddleRomHex();
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    const bool written = done == text.size() && ::close(fd) == 0;
    if (!written) error = Reason("cannot write the RTL's twiddle ROM " + file);
    return written;
  }
  ~RomFolder() {
    if (path_.empty()) return;
    ::unlink((path_ + "/" + kRomFile).c_str());
    ::rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

struct RtlEngine::Model {
  VerilatedContext context;
  Vbv_board_core top{&context, "board"};
  std::uint64_t cycles = 0;
};

struct RtlEngine::Moved {
  bool in = false;   // the byte offered was taken
  bool out = false;  // a byte came out
  std::uint8_t out_byte = 0;
};

std::unique_ptr<RtlEngine> RtlEngine::Make(std::string& error) {
  RomFolder rom;
  if (!rom.Make(error)) return nullptr;
  auto model = std::make_unique<Model>();
  Vbv_board_core& top = model->top;
  top.rst = 1;
  top.clk = 0;
  top.in_valid = 0;
  top.line_quiet = 0;
  top.out_ready = 1;
  // The model's initial blocks run in its first evaluation: the ROM reads
  // its file then, from the working folder, which is the ROM's for that
  // moment only.
  const int here = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) {
    error = Reason("cannot note the working folder to return to");
    return nullptr;
  }
  if (::chdir(rom.path().c_str()) != 0) {
    error = Reason("cannot enter the RTL's ROM folder " + rom.path());
    ::close(here);
    return nullptr;
  }
  top.eval();
  const bool back = ::fchdir(here) == 0;
  if (!back) error = Reason("cannot return to the working folder");
  ::close(here);
  if (!back) return nullptr;
  for (int i = 0; i < 4; ++i) {
    top.clk = 1;
    top.eval();
    top.clk = 0;
    top.eval();
  }
  top.rst = 0;
  return std::unique_ptr<RtlEngine>(new RtlEngine(std::move(model)));
}

RtlEngine::RtlEngine(std::unique_ptr<Model> model) : model_(std::move(model)) {}
RtlEngine::~RtlEngine() { model_->top.final(); }

std::uint64_t RtlEngine::cycles() const { return model_->cycles; }

// One clock cycle with `byte` offered (none: nullptr) and line_quiet at
// `quiet`; what moved at its rising edge, and the reports the edge made.
RtlEngine::Moved RtlEngine::Cycle(const std::uint8_t* byte, bool quiet) {
  Vbv_board_core& top = model_->top;
  top.in_valid = byte ? 1 : 0;
  top.in_data = byte ? *byte : 0;
  top.line_quiet = quiet ? 1 : 0;
  top.out_ready = 1;
  top.clk = 0;
  top.eval();
  Moved m;
  m.in = byte && top.in_ready;
  m.out = top.out_valid;
  m.out_byte = top.out_data;
  top.clk = 1;
  top.eval();
  ++model_->cycles;

  if (m.out) {
    current_.push_back(m.out_byte);
    if (current_.size() == bf::kAnswerBytes) {
      answers_.push_back(std::move(current_));
      current_.clear();
      if (owed_ > 0) --owed_;
    }
  }
  // The reports of the byte taken at this edge, or of the quiet line.
  if (top.ev_junk) {
    ++junk_;
  } else if (m.in) {
    FlushJunk();  // a byte of a frame ends a run of junk
  }
  if (top.ev_oversize)
    reports_.push_back("a frame header announced over " + std::to_string(bf::kMaxWords) +
                       " words, more than an image can hold; its 9 bytes form no frame");
  if (top.ev_ignored)
    reports_.push_back(
        "a frame of other than 128 words was ignored: the board transforms frames of 128 words");
  if (top.ev_dropped) reports_.push_back("an incomplete frame was dropped");
  if (top.ev_frame) ++owed_;
  return m;
}

void RtlEngine::FlushJunk() {
  if (junk_ == 0) return;
  reports_.push_back(std::to_string(junk_) + (junk_ == 1 ? " byte" : " bytes") +
                     " that form no frame, ignored");
  junk_ = 0;
}

void RtlEngine::GiveUp(const std::string& what) {
  reports_.push_back("the RTL " + what + " for " + std::to_string(kPatience) + " cycles" +
                     (current_.empty() ? std::string()
                                       : ": the " + std::to_string(current_.size()) +
                                             " bytes of its answer so far are sent as they are"));
  if (!current_.empty()) answers_.push_back(std::move(current_));
  current_.clear();
  owed_ = 0;
}

// Runs the model until the answers it owes are out.
void RtlEngine::Drain() {
  std::uint64_t idle = 0;
  while (owed_ > 0 || !current_.empty()) {
    if (Cycle(nullptr, false).out) {
      idle = 0;
    } else if (++idle == kPatience) {
      GiveUp("gave no byte of an answer it owes");
      return;
    }
  }
}

std::vector<std::vector<std::uint8_t>> RtlEngine::Feed(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::uint64_t idle = 0;
    for (;;) {
      const Moved m = Cycle(&bytes[i], false);
      if (m.in) break;
      if (m.out) {
        idle = 0;
      } else if (++idle == kPatience) {
        GiveUp("took no byte from the line (" + std::to_string(bytes.size() - i) +
               " bytes read are dropped)");
        i = bytes.size();
        break;
      }
    }
  }
  Drain();
  std::vector<std::vector<std::uint8_t>> out;
  out.swap(answers_);
  return out;
}

void RtlEngine::Idle() {
  Cycle(nullptr, true);
  FlushJunk();
}

std::vector<std::string> RtlEngine::TakeReports() {
  std::vector<std::string> out;
  out.swap(reports_);
  return out;
}

}  // namespace brunsvoll::board
