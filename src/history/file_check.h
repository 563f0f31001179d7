// The checks of a history's path before SQLite opens it, made by reading at
// most the file's first 108 bytes and never writing: a file that is no
// history (not SQLite, another program's database, a newer schema version, a
// folder, read-only) is refused with its reason and stays exactly as it was.
#pragma once

#include <optional>
#include <string>

namespace brunsvoll::history {

enum class FileState {
  kMissing,  // no file of that name: a new history is made there
  kEmpty,    // an empty file, or an SQLite database without tables in the file itself
             // (its log may hold a history being made: SQLite's reading decides)
  kHistory,  // a history of a version this program reads
};

struct PathCheck {
  std::optional<FileState> state;  // nothing: refused, and `reason` says why
  std::string reason;              // "it is a folder"
};

// Whether a log (WAL) beside the database holds pages not yet written back
// into it: closing a file that turns out to be no history must then leave
// that log alone, or it would write the other program's pages into the file.
bool HasLog(const std::string& path);

// `writing`: the run is to be added (the file and its folder must be
// writable; a missing file is fine when its folder exists). Otherwise only
// read: a missing file is refused.
PathCheck CheckHistoryPath(const std::string& path, bool writing);

}  // namespace brunsvoll::history
