// Shared pieces of the benchmarks.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>

#include "core/dialogs.h"

namespace brunsvoll::bench {

// Dialogs that answer at once: benchmarks never block.
class SilentDialogs final : public Dialogs {
 public:
  void MessageBox(const std::string&, const std::string&) override {}
  bool Confirm(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> OpenFile(const OpenFileRequest&) override { return std::nullopt; }
  void ErrorBox(const std::string&, const std::string&) override {}
  std::optional<std::string> EnterText(const std::string&, const std::string&,
                                       const std::string&) override {
    return std::nullopt;
  }
  void MessageBoxWithDetail(const std::string&, const std::string&, const std::string&) override {}
  std::optional<std::string> SaveFile(const SaveFileRequest&) override { return std::nullopt; }
  std::optional<LineSettings> PortSettings(const LineSettings&) override { return std::nullopt; }
  std::optional<CampaignChoice> CampaignSetup(const CampaignChoice&,
                                              const CampaignEstimate&) override {
    return std::nullopt;
  }
  // Holds the calling thread until poll reports finished, asking again after sleeps of at least 1
  // ms. No Qt events are handled in between, so the work must advance on another thread or inside
  // poll itself, or this never returns. The second callback is never called.
  bool ShowProgress(const std::string&, const std::function<ProgressState()>& poll,
                    const std::function<void()>&) override {
    while (!poll().finished) usleep(1000);
    return false;
  }
};

// Resident memory of this process, in bytes.
inline long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  // The first two fields of statm are total size and resident set, both in pages. The zeros stand
  // if the file cannot be opened, so the result is then 0.
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  // With 4096-byte pages, 2560 resident pages give 10485760 bytes.
  return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace brunsvoll::bench
