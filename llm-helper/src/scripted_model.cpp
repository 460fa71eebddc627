// A model layer for tests only, linked into tessivo-llm-scripted (never into tessivo-llm).
// Its script file, named by TESSIVO_LLM_FAKE_MODEL, says whether the model is available and
// where to log the start and end of each generation; the prompt itself steers each generation.
// See llm-helper/README.md for the format.
#include "model.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace tessivo::llm {

namespace {

struct Script {
  Availability availability{true, ""};
  std::string log_path;
};

Script read_script(const char* path) {
  Script script;
  if (path == nullptr || *path == '\0') {
    return script;
  }
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (key == "available") {
      script.availability = {true, ""};
    } else if (key == "unavailable") {
      script.availability = {false, rest};
    } else if (key == "log") {
      script.log_path = rest;
    }
  }
  return script;
}

class ScriptedModel final : public ModelLayer {
public:
  explicit ScriptedModel(Script script) : m_script(std::move(script)) {}

  Availability availability() override { return m_script.availability; }

  // Prompt words: "sleep=MS" waits, "gate=PATH" waits until PATH exists, "fail=TEXT" fails with
  // TEXT (the rest of the prompt). Otherwise the answer is "[system] prompt".
  Result<std::string> generate(const std::string& system, const std::string& prompt) override {
    log("start " + prompt);
    std::istringstream words(prompt);
    std::string word;
    while (words >> word) {
      if (word.rfind("sleep=", 0) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(word.c_str() + 6)));
      } else if (word.rfind("gate=", 0) == 0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(word.substr(5)) &&
               std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
    }
    log("end " + prompt);
    if (auto at = prompt.find("fail="); at != std::string::npos) {
      return make_error(prompt.substr(at + 5));
    }
    return "[" + system + "] " + prompt;
  }

private:
  void log(const std::string& line) {
    if (m_script.log_path.empty()) {
      return;
    }
    std::lock_guard lock(m_log_mutex);
    std::ofstream(m_script.log_path, std::ios::app) << line << '\n' << std::flush;
  }

  const Script m_script;
  std::mutex m_log_mutex;
};

} // namespace

std::unique_ptr<ModelLayer> make_model_layer() {
  return std::make_unique<ScriptedModel>(read_script(std::getenv("TESSIVO_LLM_FAKE_MODEL")));
}

} // namespace tessivo::llm
