/*
 * Loads whisper weights into a context that carries no recognition state, and runs recognition on
 * states made separately, so several runners can share one set of weights. A load checks that the
 * file exists and that its layout is sound before the library opens it. A runner keeps a shared
 * pointer to its model; each transcription builds the run parameters, applies the caller's shape,
 * runs on its own state and collects the kept segments. Null results, error codes and standard
 * exceptions from the library calls become error results.
 */
#include "loaded_model.h"

#include "background_priority.h"
#include "model_check.h"
#include "run_params.h"
#include "whisper_error.h"

#include <cmath>
#include <exception>
#include <system_error>
#include <whisper.h>

namespace tessivo::whisper {

LoadedModel::LoadedModel(std::filesystem::path path, whisper_context* ctx)
    : m_path(std::move(path)), m_ctx(ctx) {}

LoadedModel::~LoadedModel() {
  whisper_free(m_ctx);
}

Result<std::shared_ptr<LoadedModel>> LoadedModel::load(const std::filesystem::path& path,
                                                       bool flash_attention) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    return errors::model_not_found(path);
  }
  if (auto fault = model_file_fault(path)) {
    return errors::model_load(path, errors::damaged_file(*fault));
  }
  whisper_context* ctx = nullptr;
  try {
    // The context comes without a state, so nothing can be transcribed until ModelRunner::create
    // makes one.
    ctx = whisper_init_from_file_with_params_no_state(path.c_str(),
                                                      model_context_params(flash_attention));
  } catch (const std::exception& e) {
    return errors::model_load(path, e.what());
  }
  if (ctx == nullptr) {
    return errors::model_load(path, errors::CONTEXT_FAILURE);
  }
  // The constructor is private, which rules out std::make_shared here.
  return std::shared_ptr<LoadedModel>(new LoadedModel(path, ctx));
}

int LoadedModel::audio_ctx() const {
  return whisper_model_n_audio_ctx(m_ctx);
}

namespace {

// Past the cap only the end of the text may follow: a run whose encoder saw little audio can
// otherwise repeat itself up to whisper's own limit (half the text context).
void end_at_cap(whisper_context* ctx, whisper_state* /*state*/,
                const whisper_token_data* /*tokens*/, int n_tokens, float* logits, void* data) {
  // n_tokens counts the tokens decoded so far. With a cap of 8, calls with 0 to 7 tokens leave the
  // logits alone; from 8 on every token but the end of text drops to minus infinity and cannot be
  // chosen.
  const int cap = *static_cast<const int*>(data);
  if (n_tokens < cap) {
    return;
  }
  const int eot = whisper_token_eot(ctx);
  const int n_vocab = whisper_n_vocab(ctx);
  for (int token = 0; token < n_vocab; ++token) {
    if (token != eot) {
      logits[token] = -INFINITY;
    }
  }
}

// Stores the pointer `cap`, not its value: the callback reads it during the run, so the pointed-to
// int must outlive the run.
void shape_run(whisper_full_params& params, const RunShape& shape, const int* cap) {
  if (shape.threads > 0) {
    params.n_threads = static_cast<int>(shape.threads);
  }
  params.audio_ctx = shape.audio_ctx;
  if (shape.max_tokens > 0) {
    params.logits_filter_callback = end_at_cap;
    params.logits_filter_callback_user_data = const_cast<int*>(cap);
  }
}

} // namespace

ModelRunner::ModelRunner(std::shared_ptr<LoadedModel> model, whisper_state* state)
    : m_model(std::move(model)), m_state(state) {}

ModelRunner::~ModelRunner() {
  // The body runs before the members are destroyed, so the state is freed while m_model still
  // holds its context.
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
                                                            const std::atomic<bool>* cancel,
                                                            RunShape shape) {
  if (samples.empty()) {
    return errors::no_samples();
  }
  // Captures by reference hold on both paths, because run_at_background_priority joins its thread
  // before it returns.
  auto run = [&]() -> Result<std::vector<WhisperSegment>> {
    try {
      whisper_full_params params = run_params(language.c_str(), cancel);
      shape_run(params, shape, &shape.max_tokens);
      int rc = whisper_full_with_state(m_model->context(), m_state, params, samples.data(),
                                       static_cast<int>(samples.size()));
      if (rc != 0) {
        return errors::transcription(errors::full_run_failure(rc));
      }
      return kept_segments(m_state);
    } catch (const std::exception& e) {
      return errors::transcription(e.what());
    } catch (...) {
      return errors::transcription(errors::generic_failure(-1));
    }
  };
  return shape.on_calling_thread ? run() : run_at_background_priority(run);
}

} // namespace tessivo::whisper
