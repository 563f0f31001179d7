#include "campaign/replay.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "core/failure_reasons.h"

namespace brunsvoll::campaign {
namespace {

std::string Unescaped(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

struct Entry {
  std::string stem, suite, name, port;
  std::optional<std::int32_t> tolerance;  // nothing: the check's default rule
};

bool ParseEntry(const std::string& line, Entry& e) {
  const auto f = Split(line);
  if (f.size() != 5 || f[0].empty() || f[0].find('/') != std::string::npos || f[1].empty())
    return false;
  const bool number = f[1].size() <= 9 && f[1].find_first_not_of("0123456789") == std::string::npos;
  if (!number && f[1] != "default") return false;
  e = {f[0], Unescaped(f[2]), Unescaped(f[3]), Unescaped(f[4]),
       number ? std::optional<std::int32_t>(std::stoi(f[1])) : std::nullopt};
  return true;
}

bool ReadBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  if (bytes.size() > limit) bytes.resize(limit);
  return true;
}

// Walks the index: each entry with its line number.
template <typename Each>
bool ForEachEntry(const std::string& dir, std::string& error, Each each) {
  const std::string index = dir + "/frames/index.txt";
  std::ifstream in(index);
  if (!in) {
    error = "cannot read " + index + ": " + SystemReason(errno);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    Entry e;
    if (!ParseEntry(line, e)) {
      error = index + ": line " + std::to_string(number) + " is not an entry of kept frames";
      return false;
    }
    if (!each(e)) return false;
  }
  if (in.bad()) {
    error = "cannot read " + index + ": " + SystemReason(errno);
    return false;
  }
  return true;
}

std::size_t SuiteIndex(std::vector<std::string>& suites, const std::string& name) {
  const auto at = std::find(suites.begin(), suites.end(), name);
  if (at != suites.end()) return static_cast<std::size_t>(at - suites.begin());
  suites.push_back(name);
  return suites.size() - 1;
}

}  // namespace

bool ReplaySuites(const std::string& dir, std::vector<std::string>& suites, std::string& error) {
  return ForEachEntry(dir, error, [&](const Entry& e) {
    SuiteIndex(suites, e.suite);
    return true;
  });
}

ReplayOutcome Replay(const std::string& dir, ResultSink& sink) {
  ReplayOutcome out;
  out.ok = ForEachEntry(dir, out.error, [&](const Entry& e) {
    std::vector<std::uint8_t> sent, answer;
    const std::string stem = dir + "/frames/" + e.stem;
    if (!ReadBytes(stem + ".sent", sent, kFrameSize + 1) ||
        !ReadBytes(stem + ".answer", answer, 1024)) {
      out.error = "cannot read the kept frame " + stem + ".sent or .answer: " + SystemReason(errno);
      return false;
    }
    if (sent.size() != kFrameSize) {
      out.error = stem + ".sent is not one frame of 521 bytes";
      return false;
    }
    FrameBytes frame{};
    std::copy(sent.begin(), sent.end(), frame.begin());
    FrameResult r;
    r.index = out.frames++;
    r.suite = SuiteIndex(out.suites, e.suite);
    r.name = e.name;
    r.port = e.port;
    Judge(frame, std::move(answer), e.tolerance, r);
    sink.Take(std::move(r));
    return true;
  });
  return out;
}

}  // namespace brunsvoll::campaign
