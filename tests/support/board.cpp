/*
 * Plays the board's end of a pseudo-terminal and computes the bytes and dump texts that tests
 * expect. The board's descriptor does not block, so sending and receiving wait in poll and try
 * again after EAGAIN or EINTR. The program's end is also kept open here for the object's whole
 * life, so the line survives the program closing and reopening it. After Unplug the descriptor is
 * -1, which poll ignores: receiving then just runs out of time, while sending throws. Stream
 * supplies the data, Hex and DumpLines turn it into the expected text, and HexToBytes goes back.
 */
#include "board.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace brunsvoll::testing {

using Clock = std::chrono::steady_clock;

Board::Board() {
  char name[128] = {};
  termios raw{};
  cfmakeraw(&raw);
  cfsetispeed(&raw, B19200);
  cfsetospeed(&raw, B19200);
  if (openpty(&board_, &line_, name, &raw, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  name_ = name;
  fcntl(board_, F_SETFL, fcntl(board_, F_GETFL) | O_NONBLOCK);
  // Programs that a test starts must not inherit either end. A copy of the board's end in a child
  // would keep the line alive after Unplug.
  fcntl(board_, F_SETFD, FD_CLOEXEC);
  fcntl(line_, F_SETFD, FD_CLOEXEC);
}

Board::~Board() {
  if (board_ >= 0) close(board_);
  close(line_);
}

void Board::Send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    pollfd p{board_, POLLOUT, 0};
    // The result is not needed, since a write to a full queue fails with EAGAIN and comes back
    // here. Send returns only when all bytes are queued, so something must read the other end if
    // they exceed what the queue holds.
    poll(&p, 1, 1000);
    const ssize_t n = write(board_, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR)
      throw std::runtime_error("board write failed");
  }
}

std::string Board::Take(std::size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string got;
  char buf[4096];
  while (got.size() < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{board_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    // Reading no more than is still wanted leaves later bytes queued for the next Take.
    const ssize_t n = read(board_, buf, std::min(sizeof buf, count - got.size()));
    if (n > 0)
      got.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
      break;
  }
  return got;
}

std::string Board::TakeAll(std::chrono::milliseconds quiet) {
  std::string got;
  char buf[4096];
  for (;;) {
    pollfd p{board_, POLLIN, 0};
    // The wait starts afresh after each chunk, so `quiet` limits the pause between bytes and not
    // the whole call.
    if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
    const ssize_t n = read(board_, buf, sizeof buf);
    if (n > 0)
      got.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
      break;
  }
  return got;
}

void Board::Unplug() {
  if (board_ >= 0) close(board_);
  board_ = -1;
}

std::string Stream(std::size_t count, std::size_t start) {
  std::string s(count, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    // A multiplicative hash of the position: no short period, every byte
    // value occurs.
    const std::uint32_t x = static_cast<std::uint32_t>(start + i) * 2654435761u;
    // The byte depends only on start + i, so pieces fit together: Stream(10, 5) equals the last 10
    // bytes of Stream(15, 0).
    s[i] = static_cast<char>((x >> 24) ^ (x >> 11));
  }
  return s;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    // A plain char may be signed, and a byte such as 0xFF would then give a negative index into
    // kDigits.
    const auto b = static_cast<unsigned char>(c);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::vector<std::string> DumpLines(std::string_view bytes) {
  const std::string hex = Hex(bytes);
  std::vector<std::string> lines;
  // The loop ends only at a chunk shorter than 64 digits. 32 bytes fill the first chunk, so a
  // second, empty one adds the empty line; no bytes at all give just that empty line.
  for (std::size_t at = 0;; at += 64) {
    const std::string chunk = hex.substr(std::min(at, hex.size()), 64);
    std::string line;
    for (std::size_t g = 0; g < chunk.size(); g += 8) {
      line += chunk.substr(g, 8);
      if (g + 8 <= chunk.size()) line += "   ";
    }
    lines.push_back(line);
    if (chunk.size() < 64) return lines;
  }
}

std::vector<std::string> DumpLines(std::string_view bytes, std::size_t start) {
  std::vector<std::string> lines = DumpLines(std::string(start, '\0') + std::string(bytes));
  // Zero bytes stand in for the earlier part of the line and are then blanked, two columns each
  // plus three for each full group: start 5 gives 10 + 3 = 13. Only the first line is blanked, so
  // `start` must stay below 32.
  std::fill_n(lines.front().begin(), 2 * start + 3 * (start / 4), ' ');
  return lines;
}

std::string HexToBytes(std::string_view hex) {
  std::string bytes;
  // -1 means that no first digit is waiting. Digits pair up across blanks, and a single one left
  // at the end is dropped.
  int high = -1;
  for (const char c : hex) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      bytes += static_cast<char>(high << 4 | v);
      high = -1;
    }
  }
  return bytes;
}

}  // namespace brunsvoll::testing
