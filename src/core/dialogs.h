// Every modal dialog of the program goes through this one interface. The
// desktop program shows Qt dialogs; the batch driver answers from its script;
// tests answer from a queue. Nothing else in the program opens a dialog.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/line_settings.h"

namespace brunsvoll {

struct FileFilter {
  std::string description;  // "asm files (*.asm)"
  std::string pattern;      // "*.asm"
};

struct OpenFileRequest {
  std::vector<FileFilter> filters;  // the first is selected when the dialog opens
  std::string initial_folder;       // used when it exists, else the working directory
};

struct SaveFileRequest {
  std::vector<FileFilter> filters;  // the first is selected when the dialog opens
  std::string folder;               // where the dialog opens
  std::string suggested_name;       // the file name it suggests there
};

// The choices of "Tools > Run campaign...".
struct CampaignChoice {
  std::vector<std::string> suites;  // built-in suites, folders, frame files, suite files
  std::string port;                 // the board's port
  std::string report;               // the report folder
  std::string history{};            // the history file the run is added to; "": none
  std::string label{};              // the run's label in the history; "": the date and time
  bool bit_exact = false;           // an answer not the reference's bit for bit fails
  bool operator==(const CampaignChoice&) const = default;
};

// The figures of a campaign of the suites as typed (its frames and the time
// the run takes), or why they cannot be run: what the campaign dialog shows
// under the suites, again as they change.
using CampaignEstimate = std::function<std::string(const std::vector<std::string>& suites)>;

// What a progress dialog shows; `finished` closes it.
struct ProgressState {
  std::string text;
  std::size_t done = 0;
  std::size_t total = 0;
  bool finished = false;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A plain message box owned by the main window: caption, text, one OK
  // button, no icon. Returns when it is closed.
  virtual void MessageBox(const std::string& caption, const std::string& text) = 0;
  // A Yes/No question. True only for Yes; closing the dialog counts as No.
  virtual bool Confirm(const std::string& caption, const std::string& text) = 0;
  // The file-open dialog. The absolute path of the chosen file, or nothing
  // when the user cancels.
  virtual std::optional<std::string> OpenFile(const OpenFileRequest& request) = 0;
  // The standard error box: the application's title as caption, an error
  // icon, OK, and the error's text (full stop rule already applied).
  virtual void ErrorBox(const std::string& caption, const std::string& text) = 0;
  // A small entry dialog: the caption, a prompt above one edit box that
  // starts with `initial`, OK and Cancel. The text entered, or nothing when
  // the user cancels.
  virtual std::optional<std::string> EnterText(const std::string& caption,
                                               const std::string& prompt,
                                               const std::string& initial) = 0;
  // The plain message box with a secondary text under its text: why the
  // failure it reports happened.
  virtual void MessageBoxWithDetail(const std::string& caption, const std::string& text,
                                    const std::string& detail) = 0;
  // The file-save dialog. The absolute path to write, or nothing when the
  // user cancels. Replacing an existing file is confirmed in the dialog.
  virtual std::optional<std::string> SaveFile(const SaveFileRequest& request) = 0;
  // The modal "Port settings" dialog, opened with `current`. The settings
  // the user confirmed with OK, or nothing for Cancel.
  virtual std::optional<LineSettings> PortSettings(const LineSettings& current) = 0;
  // The modal "Run campaign" dialog, opened with `initial`, showing
  // `estimate` of the suites as they stand. The choices the user confirmed
  // with OK, or nothing for Cancel.
  virtual std::optional<CampaignChoice> CampaignSetup(const CampaignChoice& initial,
                                                      const CampaignEstimate& estimate) = 0;
  // A modal progress dialog with a Cancel button over work that runs on
  // another thread. It calls `poll` again and again (on the caller's thread,
  // a few times a second) and shows its text and counts until it reports the
  // work finished, then closes. Cancel calls `cancel` once and the dialog
  // stays until the work has finished. True when Cancel was pressed.
  virtual bool ShowProgress(const std::string& caption, const std::function<ProgressState()>& poll,
                            const std::function<void()>& cancel) = 0;
};

}  // namespace brunsvoll
