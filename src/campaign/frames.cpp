#include "campaign/frames.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/board_frame.h"
#include "core/numtext.h"

namespace brunsvoll::campaign {
namespace {

constexpr int kImpulsePositions[] = {0, 1, 2, 5, 7, 31, 32, 63, 64, 65, 95, 126, 127};
constexpr int kImpulseAmplitudes[] = {1, 512, 8192, 32767, -32768};
constexpr int kHarmonicAmplitudes[] = {16, 1000};  // small, and large (bin 64 reads 128000)
// The constant frames: every real sample L (bin 0 is 128 x L, in range),
// and an imaginary one, so that both parts' bin 0 is tried. (A frame of
// zeros would try nothing: a board that answers zeros passes it.)
constexpr const char* kConstantFrames[] = {"constant-im-1023", "constant-1",    "constant--1",
                                           "constant-255",     "constant--256", "constant-1023",
                                           "constant--1024"};
// The random mixes' amplitudes add up to at most this many units: 128 times
// it, with the rounding of the samples, stays inside the 18-bit range.
constexpr int kRandomBudget = 640;
constexpr std::uint64_t kMaxRandomFrames = 100000000;
// The address the generated scripts carry (the board ignores it).
constexpr std::uint32_t kFrameAddress = 0x8000;

std::int16_t Sample(long double v) { return static_cast<std::int16_t>(RoundToInt64(v)); }

// A whole number in plain decimal digits: any unsigned 64-bit value.
std::optional<std::uint64_t> Unsigned(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// A number in plain decimal (an optional minus sign for `signed_ok`), whole;
// the callers bound it.
std::optional<std::int64_t> Number(std::string_view text, bool signed_ok) {
  const bool negative = signed_ok && text.starts_with('-');
  const auto v = Unsigned(negative ? text.substr(1) : text);
  if (!v || *v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  return negative ? -static_cast<std::int64_t>(*v) : static_cast<std::int64_t>(*v);
}

// The words of a name, split at '-' (a '-' right after a split starts a
// negative number).
std::vector<std::string_view> Words(std::string_view name) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && (name[i] != '-' || i == start)) continue;
    words.push_back(name.substr(start, i - start));
    start = i + 1;
  }
  return words;
}

// splitmix64: the same numbers on every machine and library.
struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

Samples RandomMix(std::uint64_t seed, std::uint64_t index) {
  Random r{seed * 0x100000001B3ull ^ (index + 1) * 0xD6E8FEB86659FD93ull};
  const int components = 1 + r.Below(4);
  const int total = 64 + r.Below(kRandomBudget - 64 + 1);
  int weights[4] = {}, sum = 0;
  for (int j = 0; j < components; ++j) sum += weights[j] = 1 + r.Below(1000);
  long double re[128] = {}, im[128] = {};
  for (int j = 0; j < components; ++j) {
    const long double amplitude = static_cast<long double>(total) * weights[j] / sum;
    const int bin = r.Below(128), phase = r.Below(128);
    for (int n = 0; n < 128; ++n) {
      const long double angle =
          2.0L * std::numbers::pi_v<long double> * ((bin * n + phase) % 128) / 128.0L;
      re[n] += amplitude * std::cos(angle);
      im[n] += amplitude * std::sin(angle);
    }
  }
  Samples s;
  for (int n = 0; n < 128; ++n) {
    s.re[n] = Sample(re[n]);
    s.im[n] = Sample(im[n]);
  }
  return s;
}

// Harmonic k alone: its cosine (or sine) in the real (or imaginary) part.
Samples Harmonic(bool sine, bool imaginary, int k, int amplitude) {
  Samples s;
  for (int n = 0; n < 128; ++n) {
    const long double angle = 2.0L * std::numbers::pi_v<long double> * ((k * n) % 128) / 128.0L;
    const std::int16_t v = Sample(amplitude * (sine ? std::sin(angle) : std::cos(angle)));
    (imaginary ? s.im : s.re)[n] = v;
  }
  return s;
}

struct Edge {
  const char* name;
  void (*fill)(Samples&);
};

const Edge kEdges[] = {
    // The two ends of the range side by side: every bin in range.
    {"edge-ends", [](Samples& s) { s.re[0] = 32767, s.re[1] = -32768; }},
    {"edge-ends-im", [](Samples& s) { s.im[0] = 32767, s.im[1] = -32768; }},
    // Alternating signs: bin 64 is 128 times the level, just inside the
    // range (130944 and -131072) and just outside it (131072).
    {"edge-alternate-1023",
     [](Samples& s) {
       for (int n = 0; n < 128; ++n) s.re[n] = n % 2 ? -1023 : 1023;
     }},
    {"edge-alternate-neg1024",
     [](Samples& s) {
       for (int n = 0; n < 128; ++n) s.re[n] = n % 2 ? 1024 : -1024;
     }},
    {"edge-alternate-1024",
     [](Samples& s) {
       for (int n = 0; n < 128; ++n) s.re[n] = n % 2 ? -1024 : 1024;
     }},
    {"edge-alternate-full",
     [](Samples& s) {
       for (int n = 0; n < 128; ++n) s.re[n] = n % 2 ? -32768 : 32767;
     }},
    // A full-scale square wave, and every sample at one end of the range.
    {"edge-square-full",
     [](Samples& s) {
       for (int n = 0; n < 128; ++n) s.re[n] = n < 64 ? 32767 : -32768;
     }},
    {"edge-max", [](Samples& s) { s.re.fill(32767), s.im.fill(32767); }},
    {"edge-min", [](Samples& s) { s.re.fill(-32768), s.im.fill(-32768); }},
};

std::optional<Samples> SamplesByName(std::string_view name) {
  for (const Edge& e : kEdges)
    if (name == e.name) {
      Samples s;
      e.fill(s);
      return s;
    }
  const auto w = Words(name);
  const auto num = [&](std::size_t i, bool signed_ok) { return Number(w[i], signed_ok); };
  if (w.size() == 3 && w[0] == "impulse") {
    const auto p = num(1, false), a = num(2, true);
    if (!p || !a || *p > 127 || *a < -32768 || *a > 32767) return std::nullopt;
    Samples s;
    s.re[static_cast<std::size_t>(*p)] = static_cast<std::int16_t>(*a);
    return s;
  }
  // "cos-im-K-A": the cosine in the imaginary part.
  const bool in_im = w.size() == 4 && w[0] == "cos" && w[1] == "im";
  if ((w.size() == 3 && (w[0] == "cos" || w[0] == "sin")) || in_im) {
    const std::size_t at = in_im ? 2 : 1;
    const auto k = num(at, false), a = num(at + 1, false);
    if (!k || !a || *k < 1 || *k > 64 || *a > 32767) return std::nullopt;
    const bool sine = w[0] == "sin";
    return Harmonic(sine, sine || in_im, static_cast<int>(*k), static_cast<int>(*a));
  }
  // "constant-L" in the real part, "constant-im-L" in the imaginary part.
  const bool constant_im = w.size() == 3 && w[0] == "constant" && w[1] == "im";
  if ((w.size() == 2 && w[0] == "constant") || constant_im) {
    const auto l = num(constant_im ? 2 : 1, true);
    if (!l || *l < -32768 || *l > 32767) return std::nullopt;
    Samples s;
    (constant_im ? s.im : s.re).fill(static_cast<std::int16_t>(*l));
    return s;
  }
  if (w.size() == 3 && w[0] == "random") {
    const auto seed = Unsigned(w[1]), i = Unsigned(w[2]);
    if (!seed || !i) return std::nullopt;
    return RandomMix(*seed, *i);
  }
  return std::nullopt;
}

}  // namespace

FrameBytes EncodeFrame(const Samples& samples) {
  namespace bf = board_frame;
  FrameBytes f{};
  f[0] = bf::kStart;
  const auto put = [&f](std::size_t at, std::uint32_t word) {
    const auto bytes = bf::WordBytes(word);
    std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put(bf::kAddressAt, kFrameAddress);
  put(bf::kCountAt, bf::kFftWords);
  for (std::size_t n = 0; n < bf::kFftWords; ++n)
    put(bf::kHeaderBytes + bf::kWordBytes * n,
        std::uint32_t{static_cast<std::uint16_t>(samples.im[n])} << 16 |
            static_cast<std::uint16_t>(samples.re[n]));
  return f;
}

std::optional<FrameBytes> FrameByName(std::string_view name) {
  const auto samples = SamplesByName(name);
  if (!samples) return std::nullopt;
  return EncodeFrame(*samples);
}

const std::vector<std::string>& EdgeNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Edge& e : kEdges) v.push_back(e.name);
    return v;
  }();
  return names;
}

std::optional<BuiltinSuite> BuiltinSuite::Named(std::string_view name, std::string& error) {
  if (FrameByName(name)) return BuiltinSuite(Kind::kFrame, std::string(name));
  if (name == "impulses") return BuiltinSuite(Kind::kImpulses, "impulses");
  if (name == "harmonics") return BuiltinSuite(Kind::kHarmonics, "harmonics");
  if (name == "constant") return BuiltinSuite(Kind::kConstant, "constant");
  if (name == "edges") return BuiltinSuite(Kind::kEdges, "edges");
  if (name.starts_with("random:")) {
    const std::string_view rest = name.substr(7);
    const auto colon = rest.find(':');
    const auto n = Unsigned(rest.substr(0, colon));
    const auto seed =
        colon == std::string_view::npos ? std::nullopt : Unsigned(rest.substr(colon + 1));
    if (!n || !seed || *n < 1 || *n > kMaxRandomFrames) {
      error =
          "random needs random:N:SEED, N from 1 to 100000000 and SEED a whole number from 0 to "
          "18446744073709551615, not " +
          std::string(name);
      return std::nullopt;
    }
    BuiltinSuite s(Kind::kRandom, std::string(name));
    s.count_ = *n;
    s.seed_ = *seed;
    return s;
  }
  error = "no built-in suite is called " + std::string(name) +
          " (impulses, harmonics, constant, edges, random:N:SEED, or a built-in frame's name "
          "such as constant-255)";
  return std::nullopt;
}

std::size_t BuiltinSuite::size() const {
  switch (kind_) {
    case Kind::kImpulses:
      return std::size(kImpulsePositions) * std::size(kImpulseAmplitudes);
    case Kind::kHarmonics:
      return 2 * 64 * std::size(kHarmonicAmplitudes);
    case Kind::kConstant:
      return std::size(kConstantFrames);
    case Kind::kFrame:
      return 1;
    case Kind::kEdges:
      return std::size(kEdges);
    case Kind::kRandom:
      return static_cast<std::size_t>(count_);
  }
  return 0;
}

std::string BuiltinSuite::FrameName(std::size_t i) const {
  const auto s = [](auto v) { return std::to_string(v); };
  switch (kind_) {
    case Kind::kImpulses: {
      const std::size_t na = std::size(kImpulseAmplitudes);
      return "impulse-" + s(kImpulsePositions[i / na]) + "-" + s(kImpulseAmplitudes[i % na]);
    }
    case Kind::kHarmonics: {
      // cos 1 small, cos 1 large, ..., cos 64 large, then the sines. The
      // sine of bin 64 is zero at every sample, so its place holds bin 64's
      // cosine in the imaginary part (alternating signs).
      const std::size_t na = std::size(kHarmonicAmplitudes);
      const bool sine = i >= 64 * na;
      const std::size_t j = i % (64 * na);
      const std::size_t k = j / na + 1;
      const char* kind = !sine ? "cos-" : k == 64 ? "cos-im-" : "sin-";
      return kind + s(k) + "-" + s(kHarmonicAmplitudes[j % na]);
    }
    case Kind::kConstant:
      return kConstantFrames[i];
    case Kind::kFrame:
      return name_;
    case Kind::kEdges:
      return kEdges[i].name;
    case Kind::kRandom:
      return "random-" + s(seed_) + "-" + s(i);
  }
  return {};
}

}  // namespace brunsvoll::campaign
