// The dialogs of the desktop program, as Qt dialogs owned by the main window.
#pragma once

#include "core/dialogs.h"

namespace brunsvoll {

// Holds no state of its own, so nothing carries over from one dialog to the next. The calls belong
// on the GUI thread, as Qt widgets do, and the caller waits in them while the dialog is open.
class QtDialogs final : public Dialogs {
 public:
  void MessageBox(const std::string& caption, const std::string& text) override;
  bool Confirm(const std::string& caption, const std::string& text) override;
  // Gives the absolute path of one existing file, in name bytes as TextToName makes them.
  std::optional<std::string> OpenFile(const OpenFileRequest& request) override;
  void ErrorBox(const std::string& caption, const std::string& text) override;
  std::optional<std::string> EnterText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial) override;
  void MessageBoxWithDetail(const std::string& caption, const std::string& text,
                            const std::string& detail) override;
  // Only picks the path: the file is neither created nor written here, and it may already exist.
  std::optional<std::string> SaveFile(const SaveFileRequest& request) override;
  std::optional<LineSettings> PortSettings(const LineSettings& current) override;
  std::optional<CampaignChoice> CampaignSetup(const CampaignChoice& initial,
                                              const CampaignEstimate& estimate) override;
  bool ShowProgress(const std::string& caption, const std::function<ProgressState()>& poll,
                    const std::function<void()>& cancel) override;
};

}  // namespace brunsvoll
