/*
 * Runs the speech sessions. A start settles the language and the model file, shares or loads the
 * weights, and builds a recognizer whose events carry the session's id; the other calls find the
 * session by that id. m_mutex guards the sessions and m_load_mutex the model cache, and loading
 * happens outside m_mutex so that running sessions can still be fed. An ended session stays in the
 * map until the next start or a shutdown takes it out. Shutdown clears a shared flag, which
 * silences events and turns later starts away.
 */
#include "recognizer_service.h"

#include "background_priority.h"
#include "call_shape.h"
#include "free_cores.h"
#include "loaded_model.h"
#include "model_files.h"
#include "recognizer_tuning.h"
#include "transcription.h"
#include "whisper_error.h"

#include <algorithm>
#include <iostream>
#include <system_error>
#include <whisper.h>

namespace tessivo::speech_recognizer {

std::optional<std::filesystem::path> installed_model_file(const std::string& model) {
  auto path = whisper::resolve_model_path(model);
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as not installed instead of
  // throwing.
  if (std::filesystem::is_regular_file(path, ec)) {
    return path;
  }
  return std::nullopt;
}

std::optional<std::string> whisper_language(const std::string& lang) {
  // Cuts at the first "-" or "_", so "EN_us" becomes "en", and a tag with nothing before the
  // separator falls back to "ja" like an empty one.
  std::string code = lang.substr(0, lang.find_first_of("-_"));
  std::transform(code.begin(), code.end(), code.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (code.empty()) {
    code = "ja";
  }
  if (whisper_lang_id(code.c_str()) < 0) {
    return std::nullopt;
  }
  return code;
}

namespace {

Error not_allowed(const std::string& why) {
  return make_error(std::string(SERVICE_NOT_ALLOWED) + ": " + why);
}

// The page still reads the code in front; the kind of the cause goes with it.
Error not_allowed(const Error& why) {
  return make_error(why.kind, std::string(SERVICE_NOT_ALLOWED) + ": " + why.message);
}

} // namespace

TranscribeFn model_transcriber(std::shared_ptr<whisper::ModelRunner> runner, int model_audio_ctx,
                               std::string language, RunPlacement placement) {
  // The first look is taken here, when the session is made, so that its first run can already be
  // measured against it. Copies of the returned function share the one FreeCores and with it the
  // baseline.
  auto cores = placement.threads == 0 ? std::make_shared<FreeCores>(steady_seconds()) : nullptr;
  return [runner = std::move(runner), language = std::move(language), model_audio_ctx,
          placement = std::move(placement),
          cores](const std::vector<float>& samples,
                 const std::atomic<bool>& cancel) -> Result<std::string> {
    // The session's worker does nothing but transcribe and tell: it is lowered once, and the
    // runs stay on it.
    thread_local bool lowered = false;
    // The flag belongs to the thread, not to this function object: the first transcriber to run on
    // a thread sets its priority, and later ones there leave it as it is.
    if (!lowered) {
      whisper::lower_calling_thread(placement.priority);
      lowered = true;
    }
    const unsigned threads = cores ? cores->threads(steady_seconds()) : placement.threads;
    if (placement.on_run) {
      placement.on_run(threads);
    }
    auto shape = call_shape(samples.size(), model_audio_ctx, threads);
    shape.on_calling_thread = true;
    auto segments = runner->transcribe(samples, language, &cancel, shape);
    if (!segments) {
      // The runner reports a run without text as an error, but for a session silence is an
      // ordinary result.
      if (segments.error_kind() == ErrorKind::empty_transcription) {
        return std::string();
      }
      return make_error(segments.error());
    }
    std::string text;
    for (const auto& segment : segments.value()) {
      text += segment.text;
    }
    return text;
  };
}

RecognizerService::RecognizerService(ModelLocator locator, RecognizerParams params)
    : m_locator(std::move(locator)), m_params(params) {}

RecognizerService::~RecognizerService() {
  shutdown();
}

Result<std::shared_ptr<whisper::LoadedModel>>
RecognizerService::model_at(const std::filesystem::path& path) {
  // Sessions that run at the same time share one copy of the weights.
  std::lock_guard lock(m_load_mutex);
  // The cache holds weak pointers, so it does not keep weights in memory once no session uses
  // them; an expired entry is loaded again and overwritten. The lock is held through the load, so
  // two starts for the same file load it once, and a start for another model waits too.
  if (auto it = m_models.find(path); it != m_models.end()) {
    if (auto model = it->second.lock()) {
      return model;
    }
  }
  auto model = whisper::LoadedModel::load(path, RECOGNIZER_FLASH_ATTENTION);
  if (!model) {
    return make_error(model.error());
  }
  m_models[path] = model.value();
  return model.value();
}

Result<uint64_t> RecognizerService::start(const StartRequest& request, EmitFn emit) {
  // take_ended has released m_mutex by now, so waiting for these threads does not hold up calls
  // for other sessions.
  for (auto& ended : take_ended()) {
    ended->join();
  }
  auto language = whisper_language(request.lang);
  if (!language) {
    return make_error(LANGUAGE_NOT_SUPPORTED);
  }
  const std::string model_name = request.model.empty() ? DEFAULT_MODEL : request.model;
  auto path = m_locator(model_name);
  if (!path) {
    auto missing = whisper::errors::model_not_found(whisper::resolve_model_path(model_name));
    std::cerr << "[speech] " << missing.message << "\n";
    return not_allowed(missing);
  }
  auto model = model_at(*path);
  if (!model) {
    std::cerr << "[speech] " << model.error() << "\n";
    return not_allowed(model.error());
  }
  // Each session gets a runner of its own; only the loaded model behind it is shared.
  auto runner = whisper::ModelRunner::create(model.value());
  if (!runner) {
    std::cerr << "[speech] " << runner.error() << "\n";
    return not_allowed(runner.error());
  }

  std::lock_guard lock(m_mutex);
  // A shutdown may have come while the model was loading. It clears the flag and empties the map
  // under this same mutex, so a start that passes here has its session in the map before shutdown
  // collects them.
  if (!m_open->load()) {
    return make_error(SERVICE_NOT_ALLOWED);
  }
  const uint64_t id = m_next_id++;
  auto open = m_open;
  // Captures the shared flag rather than the service, so an event never reaches through a service
  // pointer. An empty emit drops the events.
  auto send = [open, emit = std::move(emit)](const char* event, const nlohmann::json& payload) {
    if (open->load() && emit) {
      emit(event, payload);
    }
  };
  RecognizerEvents events;
  events.result = [send, id](std::size_t index, const std::string& transcript, bool is_final) {
    send(RESULT_EVENT, {{"sessionId", id},
                        {"resultIndex", index},
                        {"transcript", transcript},
                        {"isFinal", is_final}});
  };
  events.error = [send, id](const std::string& error) {
    send(ERROR_EVENT, {{"sessionId", id}, {"error", error}});
  };
  events.end = [send, id] { send(END_EVENT, {{"sessionId", id}}); };
  RecognizerParams params = tuned_params(m_params, request.tuning);
  // Set after the tuning, so the request's own choice is the one that counts.
  params.interim_results = request.interim_results;
  const int audio_ctx = model.value()->audio_ctx();
  std::shared_ptr<whisper::ModelRunner> shared_runner(std::move(runner.value()));
  // The parameters are kept beside the recognizer because tune builds the next set on them.
  m_sessions[id] = {std::make_unique<StreamingRecognizer>(
                        model_transcriber(std::move(shared_runner), audio_ctx, *language),
                        std::move(events), params),
                    params};
  std::cerr << "[speech] session " << id << " listening with " << path->string() << "\n";
  return id;
}

namespace {

Error not_running(uint64_t session) {
  return make_error("speech session " + std::to_string(session) + " is not running");
}

} // namespace

Result<void> RecognizerService::feed(uint64_t session, std::vector<float> samples) {
  std::lock_guard lock(m_mutex);
  auto it = m_sessions.find(session);
  // An ended session can still be in the map, so finding the id is not enough. The lock stays held
  // through the call below, which keeps shutdown from taking the recognizer away in between.
  if (it == m_sessions.end() || it->second.recognizer->ended()) {
    return not_running(session);
  }
  it->second.recognizer->feed(std::move(samples));
  return {};
}

Result<void> RecognizerService::tune(uint64_t session, const nlohmann::json& tuning) {
  std::lock_guard lock(m_mutex);
  auto it = m_sessions.find(session);
  if (it == m_sessions.end() || it->second.recognizer->ended()) {
    return not_running(session);
  }
  // On the session's own values, so what the page leaves out stays as it was.
  it->second.params = tuned_params(it->second.params, tuning);
  it->second.recognizer->retune(it->second.params);
  return {};
}

Result<void> RecognizerService::stop(uint64_t session) {
  std::lock_guard lock(m_mutex);
  auto it = m_sessions.find(session);
  if (it == m_sessions.end() || it->second.recognizer->ended()) {
    return not_running(session);
  }
  it->second.recognizer->stop();
  return {};
}

void RecognizerService::abort(uint64_t session) {
  std::lock_guard lock(m_mutex);
  if (auto it = m_sessions.find(session); it != m_sessions.end()) {
    // The entry stays in the map; take_ended or shutdown removes it later.
    it->second.recognizer->abort();
  }
}

void RecognizerService::shutdown() {
  std::map<uint64_t, Session> sessions;
  {
    // The sessions leave the map under the lock but are aborted and joined without it, so other
    // callers are not blocked meanwhile. A second shutdown, such as the destructor's after an
    // explicit one, finds an empty map and has nothing to wait for.
    std::lock_guard lock(m_mutex);
    m_open->store(false);
    sessions.swap(m_sessions);
  }
  // All are told to abort before the first is waited for, so they wind down side by side.
  for (auto& [id, session] : sessions) {
    session.recognizer->abort();
  }
  sessions.clear(); // joins each worker
}

std::size_t RecognizerService::running_sessions() {
  std::lock_guard lock(m_mutex);
  return static_cast<std::size_t>(
      std::count_if(m_sessions.begin(), m_sessions.end(),
                    [](const auto& s) { return !s.second.recognizer->ended(); }));
}

std::vector<std::unique_ptr<StreamingRecognizer>> RecognizerService::take_ended() {
  std::vector<std::unique_ptr<StreamingRecognizer>> ended;
  std::lock_guard lock(m_mutex);
  for (auto it = m_sessions.begin(); it != m_sessions.end();) {
    if (it->second.recognizer->ended()) {
      // The recognizer is moved out before its entry is erased; erasing it in place would destroy
      // it, and join its worker, under the lock.
      ended.push_back(std::move(it->second.recognizer));
      it = m_sessions.erase(it);
    } else {
      ++it;
    }
  }
  return ended;
}

} // namespace tessivo::speech_recognizer

namespace tessivo::speech_recognizer {

RecognizerService& application_recognizer_service() {
  // Made on first use, so it goes before the libraries it uses at exit.
  static RecognizerService service;
  return service;
}

} // namespace tessivo::speech_recognizer
