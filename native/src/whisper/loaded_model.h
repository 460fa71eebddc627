// A whisper model loaded once and kept, for callers that transcribe many short windows in a row
// (the streaming speech recognizer). The run parameters are those of transcribe_file.
#pragma once

#include "segment.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <tessivo/result.h>
#include <vector>

struct whisper_context;
struct whisper_state;

namespace tessivo::whisper {

/** The model's weights; shared by any number of ModelRunner, freed with the last of them. */
class LoadedModel {
public:
  /** Loads the file (ModelNotFound, ModelLoad errors as transcription gives them). */
  static Result<std::shared_ptr<LoadedModel>> load(const std::filesystem::path& path);

  LoadedModel(const LoadedModel&) = delete;
  LoadedModel& operator=(const LoadedModel&) = delete;
  ~LoadedModel();

  const std::filesystem::path& path() const { return m_path; }
  whisper_context* context() const { return m_ctx; }

private:
  LoadedModel(std::filesystem::path path, whisper_context* ctx);
  std::filesystem::path m_path;
  whisper_context* m_ctx;
};

/** One recognition state on a loaded model: used by one thread at a time. */
class ModelRunner {
public:
  static Result<std::unique_ptr<ModelRunner>> create(std::shared_ptr<LoadedModel> model);

  ModelRunner(const ModelRunner&) = delete;
  ModelRunner& operator=(const ModelRunner&) = delete;
  ~ModelRunner();

  /** Greedy recognition of 16 kHz mono samples in `language` ("ja"). The kept segments, or a
   *  WhisperError text (EmptyTranscription when nothing was said). When `cancel` turns true the
   *  run stops early and fails. Writes nothing to standard error. Runs at background priority,
   *  as transcribe_file does. */
  Result<std::vector<WhisperSegment>> transcribe(const std::vector<float>& samples,
                                                 const std::string& language,
                                                 const std::atomic<bool>* cancel = nullptr);

private:
  ModelRunner(std::shared_ptr<LoadedModel> model, whisper_state* state);
  std::shared_ptr<LoadedModel> m_model;
  whisper_state* m_state;
};

} // namespace tessivo::whisper
