// The Qt dialogs of "Tools > Run campaign...": the choice of suites, port and
// report folder, and the progress dialog with its Cancel button.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/dialogs.h"

class QWidget;

namespace brunsvoll {

inline constexpr char kCampaignCaption[] = "Run campaign";

// The suites as typed: words one blank apart.
std::vector<std::string> SuiteWords(const std::string& text);

// The campaign dialog: its line of figures (object name "CampaignEstimate")
// shows `estimate` of the suites, again once typing in them pauses for
// kEstimatePauseMs.
inline constexpr int kEstimatePauseMs = 250;
std::optional<CampaignChoice> ExecCampaignDialog(const CampaignChoice& initial,
                                                 const CampaignEstimate& estimate, QWidget* parent);

// A modal dialog (object name "CampaignProgress") with a label, a bar and
// "Cancel", polling `poll` every 50 ms until the work has finished.
bool ExecProgressDialog(const std::string& caption, const std::function<ProgressState()>& poll,
                        const std::function<void()>& cancel, QWidget* parent);

}  // namespace brunsvoll
