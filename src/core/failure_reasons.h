// Why a file or port failed, as the secondary text of its message box: the
// system's own description of an errno value, in English whatever the
// user's locale (the rest of the program speaks English too).
#pragma once

#include <string>

#include "core/result.h"

namespace brunsvoll {

// "No such file or directory" for ENOENT; "" for 0 and kNoReason (no reason
// known).
std::string SystemReason(int error);

// The reason a file of the file layer failed. The layer's own refusals read
// as what they mean: a lock held elsewhere, a name that is no regular file.
std::string FileFailureDetail(int error);

}  // namespace brunsvoll
