#include "hallucination.h"

#include <array>
#include <string>

namespace tessivo::speech_recognizer {

namespace {

constexpr std::array<std::string_view, 12> PHRASES = {
    "ご視聴ありがとうございました",
    "チャンネル登録よろしくお願いします",
    "字幕は自動生成されています",
    "ご覧いただきありがとうございます",
    "ありがとうございました",
    "お疲れ様でした",
    "以上です",
    "以上になります",
    "subtitle by",
    "subtitles by",
    "thank you for watching",
    "please subscribe",
};
constexpr std::string_view TRANSLATION = "翻訳";
constexpr std::string_view SUBTITLES = "字幕";

constexpr std::array<std::string_view, 6> TRAILERS = {"。", "、", "!", "…", "\u3000", "\u00a0"};

bool ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/** The text without the run of trailing punctuation and white space the phrases may carry. */
std::string_view strip_trailers(std::string_view text) {
  bool cut = true;
  while (cut && !text.empty()) {
    cut = false;
    if (ascii_space(text.back())) {
      text.remove_suffix(1);
      cut = true;
      continue;
    }
    for (auto trailer : TRAILERS) {
      if (text.ends_with(trailer)) {
        text.remove_suffix(trailer.size());
        cut = true;
        break;
      }
    }
  }
  return text;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

} // namespace

bool is_hallucination(std::string_view text) {
  const std::string body = ascii_lower(strip_trailers(text));
  for (auto phrase : PHRASES) {
    if (body == phrase) {
      return true;
    }
  }
  return body.size() >= TRANSLATION.size() + SUBTITLES.size() && body.starts_with(TRANSLATION) &&
         body.ends_with(SUBTITLES);
}

} // namespace tessivo::speech_recognizer
