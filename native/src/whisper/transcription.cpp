#include "transcription.h"

#include "background_priority.h"
#include "model_check.h"
#include "run_params.h"
#include "whisper_error.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <whisper.h>

namespace tessivo::whisper {

namespace {

struct ContextFree {
  void operator()(whisper_context* ctx) const { whisper_free(ctx); }
};
struct StateFree {
  void operator()(whisper_state* state) const { whisper_free_state(state); }
};
using ContextPtr = std::unique_ptr<whisper_context, ContextFree>;
using StatePtr = std::unique_ptr<whisper_state, StateFree>;

// Declared in this order so the state is freed before the model it belongs to.
struct Model {
  ContextPtr ctx;
  StatePtr state;
};

// The page transcribes about once a second and every load logs dozens of informational lines;
// keep only the library's warnings and errors on standard error.
void library_log(ggml_log_level level, const char* text, void*) {
  static std::atomic<bool> shown_last{false};
  bool show = level == GGML_LOG_LEVEL_WARN || level == GGML_LOG_LEVEL_ERROR ||
              (level == GGML_LOG_LEVEL_CONT && shown_last.load());
  if (level != GGML_LOG_LEVEL_CONT) {
    shown_last = show;
  }
  if (show) {
    std::fputs(text, stderr);
  }
}

Result<std::vector<WhisperSegment>> run(Model& model, const std::filesystem::path& path,
                                        const std::vector<float>& samples) {
  if (auto fault = model_file_fault(path)) {
    return errors::model_load(path, errors::damaged_file(*fault));
  }
  model.ctx.reset(
      whisper_init_from_file_with_params_no_state(path.c_str(), model_context_params()));
  if (!model.ctx) {
    return errors::model_load(path, errors::CONTEXT_FAILURE);
  }
  model.state.reset(whisper_init_state(model.ctx.get()));
  if (!model.state) {
    return errors::state_create(errors::CONTEXT_FAILURE);
  }

  std::cerr << "[whisper] running full() on " << samples.size() << " samples\n";
  int rc = whisper_full_with_state(model.ctx.get(), model.state.get(), run_params("ja", nullptr),
                                   samples.data(), static_cast<int>(samples.size()));
  if (rc != 0) {
    return errors::transcription(errors::full_run_failure(rc));
  }
  std::cerr << "[whisper] full() done, n_segments="
            << whisper_full_n_segments_from_state(model.state.get()) << "\n";
  auto kept = kept_segments(model.state.get());
  if (kept) {
    std::string joined;
    for (const auto& segment : kept.value()) {
      joined += segment.text;
    }
    std::cerr << "[whisper] segments=" << kept.value().size() << " text=\"" << joined << "\"\n";
  }
  return kept;
}

} // namespace

void quiet_library_log_once() {
  static std::once_flag once;
  std::call_once(once, [] { whisper_log_set(library_log, nullptr); });
}

unsigned available_processors() {
  unsigned available = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    available = static_cast<unsigned>(CPU_COUNT(&set));
  }
  if (available == 0) {
    available = std::thread::hardware_concurrency();
  }
  return available;
}

unsigned transcription_threads() {
  const unsigned available = available_processors();
  return available < MAX_THREADS ? available : MAX_THREADS;
}

Result<std::vector<WhisperSegment>> transcribe_file(const std::filesystem::path& model_path,
                                                    const std::vector<float>& samples) {
  quiet_library_log_once();
  // The command thread serves every other command too: the run gets a lowered thread of its own.
  return run_at_background_priority([&]() -> Result<std::vector<WhisperSegment>> {
    Model model;
    // whisper.cpp is C++ inside and may throw (a malformed vocabulary, memory); none of that
    // may escape into the command dispatcher.
    try {
      return run(model, model_path, samples);
    } catch (const std::exception& e) {
      return errors::transcription(e.what());
    } catch (...) {
      return errors::transcription(errors::generic_failure(-1));
    }
  });
}

} // namespace tessivo::whisper
