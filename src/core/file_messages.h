// The texts of the "Error" message boxes that report a file failure. Every
// handler that reads or writes a file shows one of these.
#pragma once

namespace brunsvoll {

inline constexpr char kNoScriptText[] = "File does not exist\n\rPlease check file name";
inline constexpr char kFileOpenErrorText[] = "FileOpen error";
inline constexpr char kFileCreateErrorText[] = "FileCreate error";
inline constexpr char kFileWriteErrorText[] = "FileWrite error";

}  // namespace brunsvoll
