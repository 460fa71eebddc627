/*
 * Finds the handler for a command name and runs it. A typical handler reads its arguments in turn,
 * rejects the call at the first bad one, and otherwise passes them to the engine, whisper,
 * language-model, recognizer or vault code and answers with the outcome. Handlers run on the
 * dispatcher's thread unless their table entry is wrapped in on_pool, which hands the work over
 * and returns. Pool tasks and late callbacks hold their own copy of the call, but the app only by
 * reference, so the app must outlive them.
 */
#include "command_handler.h"

#include "commands/command_args.h"
#include "desktop/reveal_in_finder.h"
#include "desktop/tray.h"
#include "engine/engine_commands.h"
#include "llm_bridge/llm_commands.h"
#include "speech_recognizer/recognizer_service.h"
#include "vault/board_scan.h"
#include "whisper/whisper_commands.h"

#include <functional>
#include <map>
#include <set>
#include <string_view>

namespace tessivo {
namespace {

using shell::App;
using shell::Invocation;
using shell::Json;

/** Any nlohmann JSON flavour as the shell's (the helper's availability is a key-sorted one),
 *  converted value by value rather than through text. */
constexpr auto shell_json = [](const auto& value) { return Json(value); };

// A failure goes to the page whole: its text and its kind.
void answer_void(const Invocation& call, const Result<void>& result) {
  if (result) {
    call.resolve(nullptr);
  } else {
    call.answer(Result<Json>(result.failure()));
  }
}

/** Resolves with the value, made into the shell's JSON by `to_json`, or rejects with the error. */
template <typename T, typename F = std::identity>
void answer(const Invocation& call, Result<T> result, F to_json = {}) {
  if (result) {
    // The value is moved out of the result, so a long text or list is not copied on its way to
    // to_json. With the default to_json it goes to resolve as it is.
    call.resolve(to_json(std::move(result).value()));
  } else {
    call.answer(Result<Json>(result.failure()));
  }
}

void set_tray_title_command(App& app, const Invocation& call) {
  auto title = read_string_arg(call, "title");
  if (!title) {
    call.reject(title.error());
    return;
  }
  answer_void(call, set_tray_title(app, title.value()));
}

void reveal_in_finder_command(const Invocation& call) {
  auto path = read_string_arg(call, "path");
  if (!path) {
    call.reject(path.error());
    return;
  }
  answer_void(call, reveal_in_finder(path.value()));
}

void start_engine_app_command(const Invocation& call) {
  answer_void(call, engine::start_engine_app());
}

void is_engine_installed_command(const Invocation& call) {
  call.resolve(engine::is_engine_installed());
}

void get_whisper_model_status_command(const Invocation& call) {
  // Only an absent or null model becomes "small"; a value of another type, such as 5, is still
  // rejected.
  auto model = read_optional_string_arg(call, "model", "small");
  if (!model) {
    call.reject(model.error());
    return;
  }
  answer(call, whisper::get_whisper_model_status(model.value()), shell_json);
}

// Runs on the dispatcher's thread, which is busy until the transcription returns. The samples are
// read before the model, so when both are bad the page is told about the samples.
void transcribe_whisper_audio_command(const Invocation& call) {
  auto samples = read_float_array_arg(call, "samples");
  if (!samples) {
    call.reject(samples.error());
    return;
  }
  auto model = read_string_arg(call, "model");
  if (!model) {
    call.reject(model.error());
    return;
  }
  answer(call, whisper::transcribe_whisper_audio(samples.value(), model.value()),
         [](const auto& segments) { return Json(whisper::to_json_value(segments)); });
}

void download_whisper_model_task(App& app, const Invocation& call) {
  auto model = read_string_arg(call, "model");
  if (!model) {
    call.reject(model.error());
    return;
  }
  // Progress goes to the page as separate events, while the call itself is answered once, with the
  // final result.
  answer(call, whisper::download_whisper_model(model.value(), [&app](const auto& progress) {
           app.emit("whisper-download-progress", Json(progress));
         }));
}

void llm_generate_task(const Invocation& call) {
  auto system = read_string_arg(call, "system");
  if (!system) {
    call.reject(system.error());
    return;
  }
  auto prompt = read_string_arg(call, "prompt");
  if (!prompt) {
    call.reject(prompt.error());
    return;
  }
  // The text arrives through a callback that may run after this function has returned. The lambda
  // therefore copies the call; a captured reference could dangle by then.
  llm_bridge::llm_generate(std::move(system.value()), std::move(prompt.value()),
                           [call](Result<std::string> text) { answer(call, std::move(text)); });
}

void llm_availability_task(const Invocation& call) {
  llm_bridge::llm_availability([call](Result<nlohmann::json> availability) {
    answer(call, std::move(availability), shell_json);
  });
}

// The platform layer's speech recognizer, behind the page's SpeechRecognition.
Result<uint64_t> read_session_arg(const Invocation& call) {
  const auto& args = call.args();
  // Arguments that are not an object give the end iterator, so they are reported as a missing key.
  auto it = args.is_object() ? args.find("sessionId") : args.end();
  if (it == args.end()) {
    return make_error(invalid_args_text(
        "sessionId", call.name(), "command " + call.name() + " missing required key sessionId"));
  }
  // The id must be an integer from 0 to 2^63 - 1, since the sign test reads it as int64_t: 7
  // passes, while 7.0, -1, "7" and null are rejected with the value named in the text.
  if (!it->is_number_integer() || it->get<int64_t>() < 0) {
    return make_error(invalid_args_text(
        "sessionId", call.name(), "invalid type: " + describe_unexpected(*it) + ", expected u64"));
  }
  return it->get<uint64_t>();
}

void speech_recognizer_start_task(App& app, const Invocation& call) {
  auto lang = read_optional_string_arg(call, "lang", "");
  if (!lang) {
    call.reject(lang.error());
    return;
  }
  auto model = read_optional_string_arg(call, "model", "");
  if (!model) {
    call.reject(model.error());
    return;
  }
  speech_recognizer::StartRequest request;
  request.lang = lang.value();
  request.model = model.value();
  // This setting and the tuning below are optional and lenient: when one is absent or of another
  // type, the field stays as StartRequest set it up and the call goes on.
  if (auto it = call.args().find("interimResults"); it != call.args().end() && it->is_boolean()) {
    request.interim_results = it->get<bool>();
  }
  if (auto it = call.args().find("tuning"); it != call.args().end() && it->is_object()) {
    request.tuning = nlohmann::json(*it);
  }
  // Recognizer events may come after this task has ended, so the callback captures the app and
  // nothing that lives on this stack.
  auto session = speech_recognizer::application_recognizer_service().start(
      request, [&app](const std::string& event, const nlohmann::json& payload) {
        app.emit(event, payload);
      });
  // Session 3 is answered as {"sessionId": 3}; the page sends that id back with its feed, tune,
  // stop and abort calls.
  answer(call, std::move(session), [](uint64_t id) { return Json{{"sessionId", id}}; });
}

/** Runs `command` with the call's session id, once that has been read. */
template <typename F> void with_session(const Invocation& call, F command) {
  auto session = read_session_arg(call);
  if (!session) {
    call.reject(session.error());
    return;
  }
  // Reached only with a well-formed id; whether such a session exists is left to the service. The
  // command runs before this function returns, which is why the lambdas passed in may capture the
  // call by reference.
  command(speech_recognizer::application_recognizer_service(), session.value());
}

void speech_recognizer_feed_command(const Invocation& call) {
  with_session(call, [&call](auto& service, uint64_t session) {
    // The same form as a transcription's samples: the bytes of a Float32Array.
    auto samples = read_float_array_arg(call, "samples");
    if (!samples) {
      call.reject(samples.error());
      return;
    }
    answer_void(call, service.feed(session, std::move(samples.value())));
  });
}

void speech_recognizer_tune_command(const Invocation& call) {
  with_session(call, [&call](auto& service, uint64_t session) {
    // Unlike at the start of a session, tuning is required here. A value that is not an object
    // gets the same text as an absent key.
    auto it = call.args().find("tuning");
    if (it == call.args().end() || !it->is_object()) {
      call.reject(invalid_args_text("tuning", call.name(),
                                    "command " + call.name() + " missing required key tuning"));
      return;
    }
    answer_void(call, service.tune(session, nlohmann::json(*it)));
  });
}

void speech_recognizer_stop_command(const Invocation& call) {
  with_session(
      call, [&call](auto& service, uint64_t session) { answer_void(call, service.stop(session)); });
}

void speech_recognizer_abort_command(const Invocation& call) {
  with_session(call, [&call](auto& service, uint64_t session) {
    service.abort(session);
    call.resolve(nullptr);
  });
}

/** The vault's board files with their front matter and previews, within the file plugin's read
 *  scope. Runs on the worker pool, so a scan never waits behind a transcription. */
void scan_board_files_task(App& app, const Invocation& call) {
  auto vault = read_string_arg(call, "path");
  if (!vault) {
    call.reject(vault.error());
    return;
  }
  std::set<std::string> skip;
  // The names are optional: anything but an array means nothing is skipped, entries that are not
  // strings are passed over, and the set folds duplicates.
  if (auto it = call.args().find("skipNames"); it != call.args().end() && it->is_array()) {
    for (const Json& name : *it) {
      if (name.is_string()) {
        skip.insert(name.get<std::string>());
      }
    }
  }
  // Files opened through this are checked against the scope of read_text_file, so the scan does
  // not widen what the page may read.
  auto open = [&app](const std::string& path, int flags) {
    return app.fs_open_scoped("read_text_file", path, flags);
  };
  answer(call,
         vault::scan_board_files(vault.value(), skip, open, vault::application_board_scan_cache()));
}

using Handler = void (*)(App&, const Invocation&);

/** Runs `task` on the worker pool: the page's other calls go on while it works. */
template <void (*task)(App&, const Invocation&)> void on_pool(App& app, const Invocation& call) {
  // The call is captured by value because the dispatcher's reference may be gone when a worker
  // gets to the task.
  app.spawn([&app, call] { shell::answer_errors(call, [&] { task(app, call); }); });
}

// Fits a command that does not need the app to the Handler signature. The command is a template
// argument, so the wrapper is still a plain function and can be nested:
// on_pool<without_app<llm_generate_task>> moves to the pool first and drops the app there.
template <void (*command)(const Invocation&)> void without_app(App&, const Invocation& call) {
  command(call);
}

const std::map<std::string_view, Handler>& commands() {
  // Built on the first lookup and not changed afterwards. The keys are views of string literals,
  // which last as long as the process; a key made from a temporary string would dangle. A slow
  // command belongs in on_pool, or it holds up the dispatcher's thread.
  static const std::map<std::string_view, Handler> table{
      {"set_tray_title", set_tray_title_command},
      {"reveal_in_finder", without_app<reveal_in_finder_command>},
      {"start_engine_app", without_app<start_engine_app_command>},
      {"is_engine_installed", without_app<is_engine_installed_command>},
      {"get_whisper_model_status", without_app<get_whisper_model_status_command>},
      {"transcribe_whisper_audio", without_app<transcribe_whisper_audio_command>},
      {"download_whisper_model", on_pool<download_whisper_model_task>},
      {"scan_board_files", on_pool<scan_board_files_task>},
      {"apple_llm_generate", on_pool<without_app<llm_generate_task>>},
      {"apple_llm_availability", on_pool<without_app<llm_availability_task>>},
      // Loading the model takes a while.
      {"speech_recognizer_start", on_pool<speech_recognizer_start_task>},
      {"speech_recognizer_feed", without_app<speech_recognizer_feed_command>},
      {"speech_recognizer_tune", without_app<speech_recognizer_tune_command>},
      {"speech_recognizer_stop", without_app<speech_recognizer_stop_command>},
      {"speech_recognizer_abort", without_app<speech_recognizer_abort_command>},
  };
  return table;
}

} // namespace

bool command_handler(App& app, const Invocation& call) {
  auto it = commands().find(call.name());
  if (it == commands().end()) {
    return false;
  }
  it->second(app, call);
  // True means that the name was known, not that the command worked: failures reach the page
  // through the call.
  return true;
}

} // namespace tessivo
