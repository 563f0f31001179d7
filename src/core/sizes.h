// The fixed sizes of the workspace's buffers and of the 128-point transform.
#pragma once

namespace brunsvoll {

inline constexpr int kTxBufSize = 8192;  // the image to transmit
inline constexpr int kRxBufSize = 4096;  // the bytes of one read
inline constexpr int kRxHexSize = 4096;  // the hex text of a read
inline constexpr int kFftSize = 128;     // points of the workbench's transform

// The bytes received since the last transmission, kept for the board check.
inline constexpr int kAnswerBufSize = 8192;

}  // namespace brunsvoll
