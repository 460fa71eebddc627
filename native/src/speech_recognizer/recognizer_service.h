// The recognition sessions of the page's SpeechRecognition: each start loads (or shares) the
// installed whisper model and runs one StreamingRecognizer; results go out as events.
#pragma once

#include "background_priority.h"
#include "streaming_recognizer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tessivo/result.h>
#include <vector>

namespace tessivo::whisper {
class LoadedModel;
class ModelRunner;
} // namespace tessivo::whisper

namespace tessivo::speech_recognizer {

inline constexpr const char* RESULT_EVENT = "tessivo://speech-result";
inline constexpr const char* ERROR_EVENT = "tessivo://speech-error";
inline constexpr const char* END_EVENT = "tessivo://speech-end";

/** The browser's error codes that a start may fail with. A start's error text is the code,
 *  or the code, ": " and the speech module's own text of the failure. */
inline constexpr const char* SERVICE_NOT_ALLOWED = "service-not-allowed";
inline constexpr const char* LANGUAGE_NOT_SUPPORTED = "language-not-supported";

/** Sessions load their model with flash attention: on the CPU back end whisper's encoder runs
 *  markedly faster with it (it is also whisper.cpp's own default). */
inline constexpr bool RECOGNIZER_FLASH_ATTENTION = true;

/** The model a start uses when the page names none. */
inline constexpr const char* DEFAULT_MODEL = "small";

using EmitFn = std::function<void(const std::string& event, const nlohmann::json& payload)>;

/** The installed file of a model name, or nullopt when there is none. */
using ModelLocator = std::function<std::optional<std::filesystem::path>(const std::string& model)>;

/** The model's file found where transcription looks for it, when it exists. */
std::optional<std::filesystem::path> installed_model_file(const std::string& model);

/** The whisper language code of a BCP 47 tag ("ja-JP" gives "ja"; empty gives "ja"), or nullopt
 *  when whisper does not know the language. */
std::optional<std::string> whisper_language(const std::string& lang);

/** How a session's worker and its runs' threads are scheduled: batch, so their wake-ups never
 *  preempt the window's thread, but at normal niceness. Lowered further, beside other programs'
 *  busy threads they got a tenth of a core each and the speech fell minutes behind; the runs take
 *  only free cores (FreeCores), so they do not crowd the window on a quiet machine either. */
inline constexpr whisper::ThreadPriority RECOGNIZER_PRIORITY = {true, 0};

/** Where a session's runs go. */
struct RunPlacement {
  /** Threads per run; 0 takes as many as other programs leave cores free (FreeCores). */
  unsigned threads = 0;
  whisper::ThreadPriority priority = RECOGNIZER_PRIORITY;
  /** Told the threads of each run as it starts (the benchmark counts them). */
  std::function<void(unsigned threads)> on_run;
};

/** A session's transcription on `runner`: each utterance's run sized to its audio (call_shape)
 *  on the placement's threads and priority; the segments' texts joined, empty when nothing was
 *  said. */
TranscribeFn model_transcriber(std::shared_ptr<whisper::ModelRunner> runner, int model_audio_ctx,
                               std::string language, RunPlacement placement = {});

struct StartRequest {
  std::string lang;
  bool interim_results = true;
  /** The model the settings name; empty means DEFAULT_MODEL. */
  std::string model;
  /** The page's tuning values (see tuned_params); null keeps the service's parameters. */
  nlohmann::json tuning;
};

class RecognizerService {
public:
  explicit RecognizerService(ModelLocator locator = installed_model_file,
                             RecognizerParams params = {});
  /** Aborts every session and waits for them; no event is sent after it returns. */
  ~RecognizerService();
  RecognizerService(const RecognizerService&) = delete;
  RecognizerService& operator=(const RecognizerService&) = delete;

  /** Loads the named model (blocking) and starts a session; its id, or SERVICE_NOT_ALLOWED when
   *  that model is not installed or does not load, LANGUAGE_NOT_SUPPORTED for an unknown
   *  language. */
  Result<uint64_t> start(const StartRequest& request, EmitFn emit);
  /** Queues 16 kHz samples; returns at once. Fails for a session that is not running. */
  Result<void> feed(uint64_t session, std::vector<float> samples);
  /** The page's new tuning values (see tuned_params) for a running session: its thresholds
   *  change from the next block on. Fails for a session that is not running. */
  Result<void> tune(uint64_t session, const nlohmann::json& tuning);
  /** The session hands out its last final, then sends its end event. */
  Result<void> stop(uint64_t session);
  /** The session ends without another result. Unknown sessions are ignored. */
  void abort(uint64_t session);
  /** Ends every session, sends no more events and waits for them (the application's exit). */
  void shutdown();

  /** Sessions not yet ended. */
  std::size_t running_sessions();

private:
  Result<std::shared_ptr<whisper::LoadedModel>> model_at(const std::filesystem::path& path);
  /** Sessions that have ended, taken out so their threads can be joined outside the lock. */
  std::vector<std::unique_ptr<StreamingRecognizer>> take_ended();

  ModelLocator m_locator;
  RecognizerParams m_params;
  std::mutex m_mutex;
  struct Session {
    std::unique_ptr<StreamingRecognizer> recognizer;
    RecognizerParams params;
  };
  std::map<uint64_t, Session> m_sessions;
  uint64_t m_next_id = 1;
  std::shared_ptr<std::atomic<bool>> m_open = std::make_shared<std::atomic<bool>>(true);
  std::mutex m_load_mutex;
  std::map<std::filesystem::path, std::weak_ptr<whisper::LoadedModel>> m_models;
};

/** The application's one service (the page's SpeechRecognition commands use it). */
RecognizerService& application_recognizer_service();

} // namespace tessivo::speech_recognizer
