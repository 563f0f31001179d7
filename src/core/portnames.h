// Names the "COM port" entry offers for completion: the serial ports the
// system lists by id, and the links in a folder that point at a terminal
// device (such as the COM7 link of the virtual board). Only a suggestion:
// the user types what they like, and the name is passed on unchanged.
#pragma once

#include <string>
#include <vector>

namespace brunsvoll {

// /dev/serial/by-id/* (full paths), then the names of the links in `folder`
// whose targets are character devices under /dev; each list sorted.
std::vector<std::string> PortNameCandidates(const std::string& folder,
                                            const std::string& by_id = "/dev/serial/by-id");

// The names the entry offers, best first: `candidates` (the by-id names,
// which survive a USB adapter's re-enumeration after a board reset, then
// the folder's links), then the system's own port names (/dev/ttyUSB0) that
// no candidate already leads to.
std::vector<std::string> CompletionNames(const std::vector<std::string>& candidates,
                                         const std::vector<std::string>& system_names);

}  // namespace brunsvoll
