#include "whisper_commands.h"

namespace tessivo::whisper {

nlohmann::ordered_json to_json_value(const std::vector<WhisperSegment>& segments) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& s : segments) {
    out.push_back({{"t0Ms", s.t0_ms}, {"t1Ms", s.t1_ms}, {"text", s.text}});
  }
  return out;
}

Result<nlohmann::ordered_json> get_whisper_model_status(const std::string&) { return make_error("not built yet"); }

Result<std::vector<WhisperSegment>> transcribe_whisper_audio(const std::vector<float>&, const std::string&) {
  return make_error("not built yet");
}

Result<std::string> download_whisper_model(const std::string&,
                                           const std::function<void(const nlohmann::ordered_json&)>&) {
  return make_error("not built yet");
}

} // namespace tessivo::whisper
