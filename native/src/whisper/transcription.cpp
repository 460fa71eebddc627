#include "transcription.h"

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
  whisper_context_params cparams = whisper_context_default_params();
  cparams.use_gpu = true;
  cparams.flash_attn = false;
  cparams.gpu_device = 0;
  cparams.dtw_token_timestamps = false;
  model.ctx.reset(whisper_init_from_file_with_params_no_state(path.c_str(), cparams));
  if (!model.ctx) {
    return errors::model_load(path, errors::CONTEXT_FAILURE);
  }
  model.state.reset(whisper_init_state(model.ctx.get()));
  if (!model.state) {
    return errors::state_create(errors::CONTEXT_FAILURE);
  }

  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  params.greedy.best_of = 1;
  params.language = "ja";
  params.translate = false;
  params.print_special = false;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  if (unsigned threads = transcription_threads(); threads > 0) {
    params.n_threads = static_cast<int>(threads);
  }

  std::cerr << "[whisper] running full() on " << samples.size() << " samples\n";
  int rc = whisper_full_with_state(model.ctx.get(), model.state.get(), params, samples.data(),
                                   static_cast<int>(samples.size()));
  if (rc != 0) {
    return errors::transcription(errors::full_run_failure(rc));
  }

  int n = whisper_full_n_segments_from_state(model.state.get());
  std::cerr << "[whisper] full() done, n_segments=" << n << "\n";
  if (n < 1) {
    return errors::empty_transcription();
  }

  std::vector<WhisperSegment> kept;
  std::string joined;
  for (int i = 0; i < n; ++i) {
    int64_t t0 = whisper_full_get_segment_t0_from_state(model.state.get(), i);
    int64_t t1 = whisper_full_get_segment_t1_from_state(model.state.get(), i);
    const char* text = whisper_full_get_segment_text_from_state(model.state.get(), i);
    if (text == nullptr) {
      return errors::segment_read(static_cast<std::size_t>(i), errors::NULL_POINTER_FAILURE);
    }
    if (auto segment = make_segment(t0, t1, text)) {
      joined += segment->text;
      kept.push_back(std::move(*segment));
    }
  }
  if (kept.empty()) {
    return errors::empty_transcription();
  }
  std::cerr << "[whisper] segments=" << kept.size() << " text=\"" << joined << "\"\n";
  return kept;
}

} // namespace

void quiet_library_log_once() {
  static std::once_flag once;
  std::call_once(once, [] { whisper_log_set(library_log, nullptr); });
}

unsigned transcription_threads() {
  unsigned available = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    available = static_cast<unsigned>(CPU_COUNT(&set));
  }
  if (available == 0) {
    available = std::thread::hardware_concurrency();
  }
  return available < MAX_THREADS ? available : MAX_THREADS;
}

Result<std::vector<WhisperSegment>> transcribe_file(const std::filesystem::path& model_path,
                                                    const std::vector<float>& samples) {
  quiet_library_log_once();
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
}

} // namespace tessivo::whisper
