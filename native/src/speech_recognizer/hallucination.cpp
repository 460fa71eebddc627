/*
 * Decides whether a whole transcript is an invented phrase. The embedded JSON is parsed once, on
 * first use, into lower-cased phrases, lower-cased start and end pairs, and trailers kept as
 * written. A text loses its trailers first, is then lower-cased, and is compared for equality with
 * the phrases before the pairs are tried.
 */
#include "hallucination.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tessivo::speech_recognizer {

/** The front end's phrase list, embedded at build time. */
std::string_view hallucination_phrases_json();

namespace {

// Matches a text that begins with start and finishes with end, whatever stands between them.
struct Span {
  std::string start;
  std::string end;
};

struct PhraseList {
  std::vector<std::string> phrases;
  std::vector<Span> spans;
  std::vector<std::string> trailers;
};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    // Bytes of multi-byte UTF-8 characters lie outside this range, so Japanese text passes
    // unchanged.
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

const PhraseList& phrase_list() {
  static const PhraseList list = [] {
    const auto json = nlohmann::json::parse(hallucination_phrases_json());
    PhraseList out;
    for (const auto& phrase : json.at("phrases")) {
      out.phrases.push_back(ascii_lower(phrase.get<std::string>()));
    }
    for (const auto& span : json.at("spans")) {
      out.spans.push_back({ascii_lower(span.at("start").get<std::string>()),
                           ascii_lower(span.at("end").get<std::string>())});
    }
    out.trailers = json.at("trailers").get<std::vector<std::string>>();
    // Besides ASCII white space: the ideographic and the no-break space.
    out.trailers.insert(out.trailers.end(), {"\u3000", "\u00a0"});
    return out;
  }();
  return list;
}

bool ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/** The text without the run of trailing punctuation and white space the phrases may carry. */
std::string_view strip_trailers(std::string_view text) {
  // Trailers and spaces may alternate, so each cut starts another round: "ok! ! " loses a space, a
  // "!", a space and a "!" in turn when "!" is listed.
  bool cut = true;
  while (cut && !text.empty()) {
    cut = false;
    if (ascii_space(text.back())) {
      text.remove_suffix(1);
      cut = true;
      continue;
    }
    for (const auto& trailer : phrase_list().trailers) {
      if (text.ends_with(trailer)) {
        text.remove_suffix(trailer.size());
        cut = true;
        break;
      }
    }
  }
  return text;
}

} // namespace

bool is_hallucination(std::string_view text) {
  const std::string body = ascii_lower(strip_trailers(text));
  const PhraseList& list = phrase_list();
  for (const auto& phrase : list.phrases) {
    if (body == phrase) {
      return true;
    }
  }
  for (const auto& span : list.spans) {
    // The length check keeps start and end from sharing bytes: with "ab" and "bc", the text "abc"
    // has 3 bytes where 4 are needed and does not match.
    if (body.size() >= span.start.size() + span.end.size() && body.starts_with(span.start) &&
        body.ends_with(span.end)) {
      return true;
    }
  }
  return false;
}

} // namespace tessivo::speech_recognizer
