#include "loaded_model.h"

#include "transcription.h"
#include "whisper_error.h"

#include <exception>
#include <system_error>
#include <whisper.h>

namespace tessivo::whisper {

namespace {

bool cancelled(void* data) {
  const auto* flag = static_cast<const std::atomic<bool>*>(data);
  return flag != nullptr && flag->load();
}

} // namespace

LoadedModel::LoadedModel(std::filesystem::path path, whisper_context* ctx)
    : m_path(std::move(path)), m_ctx(ctx) {}

LoadedModel::~LoadedModel() {
  whisper_free(m_ctx);
}

Result<std::shared_ptr<LoadedModel>> LoadedModel::load(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    return errors::model_not_found(path);
  }
  whisper_context_params cparams = whisper_context_default_params();
  cparams.use_gpu = true;
  cparams.flash_attn = false;
  cparams.gpu_device = 0;
  cparams.dtw_token_timestamps = false;
  whisper_context* ctx = nullptr;
  try {
    ctx = whisper_init_from_file_with_params_no_state(path.c_str(), cparams);
  } catch (const std::exception& e) {
    return errors::model_load(path, e.what());
  }
  if (ctx == nullptr) {
    return errors::model_load(path, errors::CONTEXT_FAILURE);
  }
  return std::shared_ptr<LoadedModel>(new LoadedModel(path, ctx));
}

ModelRunner::ModelRunner(std::shared_ptr<LoadedModel> model, whisper_state* state)
    : m_model(std::move(model)), m_state(state) {}

ModelRunner::~ModelRunner() {
  whisper_free_state(m_state);
}

Result<std::unique_ptr<ModelRunner>> ModelRunner::create(std::shared_ptr<LoadedModel> model) {
  whisper_state* state = nullptr;
  try {
    state = whisper_init_state(model->context());
  } catch (const std::exception& e) {
    return errors::state_create(e.what());
  }
  if (state == nullptr) {
    return errors::state_create(errors::CONTEXT_FAILURE);
  }
  return std::unique_ptr<ModelRunner>(new ModelRunner(std::move(model), state));
}

Result<std::vector<WhisperSegment>> ModelRunner::transcribe(const std::vector<float>& samples,
                                                            const std::string& language,
                                                            const std::atomic<bool>* cancel) {
  if (samples.empty()) {
    return errors::no_samples();
  }
  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  params.greedy.best_of = 1;
  params.language = language.c_str();
  params.translate = false;
  params.print_special = false;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  if (unsigned threads = transcription_threads(); threads > 0) {
    params.n_threads = static_cast<int>(threads);
  }
  if (cancel != nullptr) {
    params.abort_callback = cancelled;
    params.abort_callback_user_data = const_cast<std::atomic<bool>*>(cancel);
  }
  try {
    whisper_context* ctx = m_model->context();
    int rc = whisper_full_with_state(ctx, m_state, params, samples.data(),
                                     static_cast<int>(samples.size()));
    if (rc != 0) {
      return errors::transcription(errors::full_run_failure(rc));
    }
    int n = whisper_full_n_segments_from_state(m_state);
    std::vector<WhisperSegment> kept;
    for (int i = 0; i < n; ++i) {
      const char* text = whisper_full_get_segment_text_from_state(m_state, i);
      if (text == nullptr) {
        return errors::segment_read(static_cast<std::size_t>(i), errors::NULL_POINTER_FAILURE);
      }
      if (auto segment = make_segment(whisper_full_get_segment_t0_from_state(m_state, i),
                                      whisper_full_get_segment_t1_from_state(m_state, i), text)) {
        kept.push_back(std::move(*segment));
      }
    }
    if (kept.empty()) {
      return errors::empty_transcription();
    }
    return kept;
  } catch (const std::exception& e) {
    return errors::transcription(e.what());
  } catch (...) {
    return errors::transcription(errors::generic_failure(-1));
  }
}

} // namespace tessivo::whisper
