// Seeded mutation of well-formed text into the malformed kinds a hostile peer sends: flipped and
// inserted bytes, cuts, repeats, invalid UTF-8, lone surrogate escapes, huge numbers and deep
// nesting. The same seed gives the same cases on every run.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tessivo::testing {

/** `depth` opening brackets (arrays and objects mixed), then their closers. */
inline std::string nested_json(size_t depth, bool closed = true) {
  std::string open;
  std::string close;
  open.reserve(depth * 6);
  for (size_t i = 0; i < depth; ++i) {
    if (i % 3 == 2) {
      open += R"({"a":)";
      close += '}';
    } else {
      open += '[';
      close += ']';
    }
  }
  if (!closed) {
    return open;
  }
  return open + "0" + std::string(close.rbegin(), close.rend());
}

class Mutator {
public:
  explicit Mutator(uint32_t seed) : m_rng(seed) {}

  size_t below(size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_rng);
  }

  /** One to four mutations of `text`. */
  std::string mutate(std::string text) {
    const size_t rounds = 1 + below(4);
    for (size_t r = 0; r < rounds; ++r) {
      const size_t at = below(text.size() + 1);
      switch (below(11)) {
      case 0: // flip a byte
        if (!text.empty()) {
          text[below(text.size())] = static_cast<char>(below(256));
        }
        break;
      case 1: // insert a byte
        text.insert(at, 1, static_cast<char>(below(256)));
        break;
      case 2: // cut a stretch
        text.erase(at, below(16));
        break;
      case 3: // repeat a stretch
        text.insert(at, text.substr(at, below(24)));
        break;
      case 4: // truncate
        text.resize(at);
        break;
      case 5:
        text.insert(at, "\xff\xfe\xc3");
        break;
      case 6:
        text.insert(at, R"("\ud800")");
        break;
      case 7:
        text.insert(at, "1e99999");
        break;
      case 8:
        text.insert(at, nested_json(1 + below(2000), below(2) == 0));
        break;
      case 9:
        text.insert(at, std::string("\0\x01\x1f", 3));
        break;
      default: // a token the parser must refuse in this place
        static const std::vector<std::string> tokens = {",",   ":",   "}", "]",    "\"",    "\\",
                                                        "nul", "tru", "-", "0x10", "{\"\":"};
        text.insert(at, tokens[below(tokens.size())]);
        break;
      }
    }
    return text;
  }

private:
  std::mt19937 m_rng;
};

} // namespace tessivo::testing
