/*
 * Prepares whisper.cpp's parameter structs and reads a finished run's segments back. Both builders
 * start from the library's defaults and override chosen fields, so the remaining fields follow the
 * library.
 */
#include "run_params.h"

#include "transcription.h"
#include "whisper_error.h"

namespace tessivo::whisper {

namespace {

// Called by the library while it computes, with the pointer that run_params stored; returning true
// aborts the run.
bool cancelled(void* data) {
  const auto* flag = static_cast<const std::atomic<bool>*>(data);
  return flag != nullptr && flag->load();
}

} // namespace

whisper_context_params model_context_params(bool flash_attention) {
  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = true;
  params.flash_attn = flash_attention;
  params.gpu_device = 0;
  params.dtw_token_timestamps = false;
  return params;
}

whisper_full_params run_params(const char* language, const std::atomic<bool>* cancel) {
  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  params.greedy.best_of = 1;
  params.language = language;
  params.translate = false;
  params.print_special = false;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  // Zero means the processor count is unknown; the library's own thread count then stands.
  if (unsigned threads = transcription_threads(); threads > 0) {
    params.n_threads = static_cast<int>(threads);
  }
  if (cancel != nullptr) {
    params.abort_callback = cancelled;
    // The library takes a plain void pointer, so const is cast away here and put back in
    // cancelled, which only reads. The flag must outlive the run.
    params.abort_callback_user_data = const_cast<std::atomic<bool>*>(cancel);
  }
  return params;
}

Result<std::vector<WhisperSegment>> kept_segments(whisper_state* state) {
  const int n = whisper_full_n_segments_from_state(state);
  std::vector<WhisperSegment> kept;
  for (int i = 0; i < n; ++i) {
    const char* text = whisper_full_get_segment_text_from_state(state, i);
    if (text == nullptr) {
      // One missing text fails the whole read; segments already gathered are dropped.
      return errors::segment_read(static_cast<std::size_t>(i), errors::NULL_POINTER_FAILURE);
    }
    if (auto segment = make_segment(whisper_full_get_segment_t0_from_state(state, i),
                                    whisper_full_get_segment_t1_from_state(state, i), text)) {
      kept.push_back(std::move(*segment));
    }
  }
  // Reached both when the run gave no segments and when all of them were blank.
  if (kept.empty()) {
    return errors::empty_transcription();
  }
  return kept;
}

} // namespace tessivo::whisper
