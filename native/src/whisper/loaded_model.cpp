#include "loaded_model.h"

#include "background_priority.h"
#include "run_params.h"
#include "whisper_error.h"

#include <exception>
#include <system_error>
#include <whisper.h>

namespace tessivo::whisper {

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
  whisper_context* ctx = nullptr;
  try {
    ctx = whisper_init_from_file_with_params_no_state(path.c_str(), model_context_params());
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
  return run_at_background_priority([&]() -> Result<std::vector<WhisperSegment>> {
    try {
      const whisper_full_params params = run_params(language.c_str(), cancel);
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
  });
}

} // namespace tessivo::whisper
