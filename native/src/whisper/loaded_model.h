// A whisper model loaded once and kept, for callers that transcribe many short windows in a row
// (the streaming speech recognizer). The run parameters are those of transcribe_file, unless a
// call asks for its own shape (RunShape).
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

/** How one call runs; the defaults are transcribe_file's. */
struct RunShape {
  /** Threads for the run; 0 keeps transcription_threads(). */
  unsigned threads = 0;
  /** Encoder frames (whisper's audio_ctx, 50 a second); 0 encodes the whole 30 s window. */
  int audio_ctx = 0;
  /** Tokens after which the text must end; 0 leaves whisper's own limit. */
  int max_tokens = 0;
  /** The calling thread is already lowered (lower_calling_thread) and the run stays on it, so
   *  OpenMP keeps its worker threads from one call to the next. */
  bool on_calling_thread = false;
};

/** The model's weights; shared by any number of ModelRunner, freed with the last of them. */
class LoadedModel {
public:
  /** Loads the file (ModelNotFound, ModelLoad errors as transcription gives them). */
  static Result<std::shared_ptr<LoadedModel>> load(const std::filesystem::path& path,
                                                   bool flash_attention = false);

  LoadedModel(const LoadedModel&) = delete;
  LoadedModel& operator=(const LoadedModel&) = delete;
  ~LoadedModel();

  const std::filesystem::path& path() const { return m_path; }
  whisper_context* context() const { return m_ctx; }
  /** The encoder frames of a whole 30 s window (1500 for the published models). */
  int audio_ctx() const;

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
                                                 const std::atomic<bool>* cancel = nullptr,
                                                 RunShape shape = {});

private:
  ModelRunner(std::shared_ptr<LoadedModel> model, whisper_state* state);
  std::shared_ptr<LoadedModel> m_model;
  whisper_state* m_state;
};

} // namespace tessivo::whisper
