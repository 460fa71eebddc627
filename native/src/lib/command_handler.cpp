/*
 * Routes a command the page calls by name to the code that does its work, and turns the outcome
 * into a resolve or reject of that call. Some commands run before command_handler returns; the
 * downloads, board scans, recognizer starts and apple_llm calls are handed to app.spawn with a
 * copy of the call and answered later. The optional subsystems are chosen at compile time, by a
 * macro that needs both the build flag and the header. Names not matched here go on to
 * speech_recognizer_command, and a final false tells the caller that nobody took the call.
 */
#include "command_handler.h"

#include "command_args.h"
#include "reveal_in_finder.h"
#include "tray.h"
#include "vault/board_scan.h"

#include <set>
#include <string_view>
#include <type_traits>

#if defined(TESSIVO_HAS_WHISPER) && __has_include("whisper/whisper_commands.h")
#include "whisper/whisper_commands.h"
#define TESSIVO_WHISPER_COMMANDS 1
#endif
#if defined(TESSIVO_HAS_APPLE_LLM) && __has_include("apple_llm/apple_llm_commands.h")
#include "apple_llm/apple_llm_commands.h"
#define TESSIVO_APPLE_LLM_COMMANDS 1
#endif
#if defined(TESSIVO_HAS_ENGINE) && __has_include("engine/engine_commands.h")
#include "engine/engine_commands.h"
#define TESSIVO_ENGINE_COMMANDS 1
#endif
#if defined(TESSIVO_HAS_SPEECH_RECOGNIZER) &&                                                      \
    __has_include("speech_recognizer/recognizer_service.h")
#include "speech_recognizer/recognizer_service.h"
#include "speech_recognizer/sample_codec.h"
#define TESSIVO_SPEECH_RECOGNIZER_COMMANDS 1
#endif

namespace tessivo {
namespace {

using shell::App;
using shell::Invocation;
using shell::Json;

// When every optional subsystem is compiled in, nothing calls this, hence the attribute.
[[maybe_unused]] void reject_unavailable(const Invocation& call) {
  call.reject(call.name() + " is not available in this build");
}

/** Converts any nlohmann JSON flavour (the speech side keeps key order) into the shell's. */
template <typename J> Json to_shell_json(const J& value) {
  if constexpr (std::is_same_v<J, Json>) {
    return value;
  } else {
    // The two types store their objects differently, so the value goes through its text form. On
    // that way a NaN or infinite number becomes null, and dump throws when a string is not valid
    // UTF-8.
    return Json::parse(value.dump());
  }
}

// Success without a value is answered with null, so the page gets a reply either way.
void answer_void(const Invocation& call, const Result<void>& result) {
  if (result) {
    call.resolve(nullptr);
  } else {
    call.reject(result.error());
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
#ifdef TESSIVO_ENGINE_COMMANDS
  answer_void(call, engine::start_engine_app());
#else
  reject_unavailable(call);
#endif
}

void is_engine_installed_command(const Invocation& call) {
#ifdef TESSIVO_ENGINE_COMMANDS
  call.resolve(engine::is_engine_installed());
#else
  // Answers false rather than rejecting, so a build without the engine looks to the page like a
  // machine where it is not installed.
  call.resolve(false);
#endif
}

void get_whisper_model_status_command(const Invocation& call) {
  // Passes "small" as the fallback, whereas the other two whisper commands use the reader without
  // one.
  auto model = read_optional_string_arg(call, "model", "small");
  if (!model) {
    call.reject(model.error());
    return;
  }
#ifdef TESSIVO_WHISPER_COMMANDS
  auto status = whisper::get_whisper_model_status(model.value());
  if (status) {
    call.resolve(to_shell_json(status.value()));
  } else {
    call.reject(status.error());
  }
#else
  reject_unavailable(call);
#endif
}

// The arguments are read before the build check, so a bad argument gets the same error in every
// build. The samples come first: when both arguments are bad, the page hears about the samples.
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
#ifdef TESSIVO_WHISPER_COMMANDS
  // This is not spawned: command_handler returns only after the transcription has ended.
  auto segments = whisper::transcribe_whisper_audio(samples.value(), model.value());
  if (segments) {
    call.resolve(to_shell_json(whisper::to_json_value(segments.value())));
  } else {
    call.reject(segments.error());
  }
#else
  reject_unavailable(call);
#endif
}

void download_whisper_model_task(App& app, const Invocation& call) {
  auto model = read_string_arg(call, "model");
  if (!model) {
    call.reject(model.error());
    return;
  }
#ifdef TESSIVO_WHISPER_COMMANDS
  // Progress goes out as events while the call itself is still open; its single answer, the path
  // or the error, comes at the end. The callback holds app by reference, so app must outlive the
  // download.
  auto path = whisper::download_whisper_model(model.value(), [&app](const auto& progress) {
    app.emit("whisper-download-progress", to_shell_json(progress));
  });
  if (path) {
    call.resolve(path.value());
  } else {
    call.reject(path.error());
  }
#else
  (void)app;
  reject_unavailable(call);
#endif
}

void apple_llm_generate_task(const Invocation& call) {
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
#ifdef TESSIVO_APPLE_LLM_COMMANDS
  // The callback keeps its own copy of the call because it may run after this task has ended, when
  // the reference would no longer be valid.
  apple_llm::apple_llm_generate(std::move(system.value()), std::move(prompt.value()),
                                [call](Result<std::string> text) {
                                  if (text) {
                                    call.resolve(text.value());
                                  } else {
                                    call.reject(text.error());
                                  }
                                });
#else
  reject_unavailable(call);
#endif
}

void apple_llm_availability_task(const Invocation& call) {
#ifdef TESSIVO_APPLE_LLM_COMMANDS
  apple_llm::apple_llm_availability([call](Result<nlohmann::json> availability) {
    if (availability) {
      call.resolve(to_shell_json(availability.value()));
    } else {
      call.reject(availability.error());
    }
  });
#else
  reject_unavailable(call);
#endif
}

// The platform layer's speech recognizer, behind the page's SpeechRecognition. These commands
// are not among the nine of the command surface.
#ifdef TESSIVO_SPEECH_RECOGNIZER_COMMANDS
Result<uint64_t> read_session_arg(const Invocation& call) {
  const auto& args = call.args();
  // Arguments that are not an object take the same way as a missing key, since both leave the
  // iterator at the end.
  auto it = args.is_object() ? args.find("sessionId") : args.end();
  if (it == args.end()) {
    return make_error(invalid_args_text(
        "sessionId", call.name(), "command " + call.name() + " missing required key sessionId"));
  }
  // Accepts 0 up to 2^63 - 1. A larger unsigned value turns negative as int64_t and is refused
  // like -1, and 1.0 is refused because it is stored as a floating-point number.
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
  // A missing or wrongly typed interimResults or tuning is passed over and the request keeps its
  // default, whereas an error in lang or model rejects the call.
  if (auto it = call.args().find("interimResults"); it != call.args().end() && it->is_boolean()) {
    request.interim_results = it->get<bool>();
  }
  if (auto it = call.args().find("tuning"); it != call.args().end() && it->is_object()) {
    request.tuning = nlohmann::json(*it);
  }
  // The session goes on after this task has ended and may still send events through the callback,
  // so app must outlive it.
  auto session = speech_recognizer::application_recognizer_service().start(
      request, [&app](const std::string& event, const nlohmann::json& payload) {
        app.emit(event, payload);
      });
  if (session) {
    // The page must send this id back with each feed, stop and abort.
    call.resolve(Json{{"sessionId", session.value()}});
  } else {
    call.reject(session.error());
  }
}

// True means the name was one of these commands, even when the call was rejected; false means the
// call has not been answered.
bool speech_recognizer_command(App& app, const Invocation& call) {
  const std::string_view name = call.name();
  auto& service = speech_recognizer::application_recognizer_service();
  if (name == "speech_recognizer_start") {
    // Loading the model takes a while; the page's other calls go on meanwhile.
    app.spawn([&app, call] { speech_recognizer_start_task(app, call); });
    return true;
  }
  // Checked before the session id is read, so that a foreign command is handed back untouched
  // instead of being rejected for lacking sessionId.
  if (name != "speech_recognizer_feed" && name != "speech_recognizer_stop" &&
      name != "speech_recognizer_abort") {
    return false;
  }
  auto session = read_session_arg(call);
  if (!session) {
    call.reject(session.error());
    return true;
  }
  if (name == "speech_recognizer_feed") {
    auto text = read_string_arg(call, "samples");
    if (!text) {
      call.reject(text.error());
      return true;
    }
    // The samples arrive as one encoded string, not as the number array that
    // transcribe_whisper_audio takes. Text that cannot be decoded is reported as an invalid
    // argument and nothing is fed.
    auto samples = speech_recognizer::decode_samples(text.value());
    if (!samples) {
      call.reject(invalid_args_text("samples", call.name(), samples.error()));
      return true;
    }
    answer_void(call, service.feed(session.value(), std::move(samples.value())));
  } else if (name == "speech_recognizer_stop") {
    answer_void(call, service.stop(session.value()));
  } else {
    // No result of abort is looked at, so the page gets null whatever the id was.
    service.abort(session.value());
    call.resolve(nullptr);
  }
  return true;
}
#else
// Without the recognizer its commands count as unknown, unlike the whisper and apple_llm ones,
// which reject as not available in this build.
bool speech_recognizer_command(App&, const Invocation&) {
  return false;
}
#endif

/** The vault's board files with their front matter and previews, within the file plugin's read
 *  scope. Runs on the worker pool, so a scan never waits behind a transcription. */
void scan_board_files_task(const App& app, const Invocation& call) {
  auto vault = read_string_arg(call, "path");
  if (!vault) {
    call.reject(vault.error());
    return;
  }
  std::set<std::string> skip;
  // The list is optional and entries that are not strings are dropped: ["a", 3, "a"] leaves just
  // "a" in the set.
  if (auto it = call.args().find("skipNames"); it != call.args().end() && it->is_array()) {
    for (const Json& name : *it) {
      if (name.is_string()) {
        skip.insert(name.get<std::string>());
      }
    }
  }
  auto open = [&app](const std::string& path, int flags) {
    return app.fs_open_scoped("read_text_file", path, flags);
  };
  auto files =
      vault::scan_board_files(vault.value(), skip, open, vault::application_board_scan_cache());
  if (files) {
    call.resolve(std::move(files.value()));
  } else {
    call.reject(files.error());
  }
}

} // namespace

// A branch added here must see to it that its call is resolved or rejected on every path, because
// returning true only says that the name was known.
bool command_handler(App& app, const Invocation& call) {
  const std::string_view name = call.name();
  if (name == "set_tray_title") {
    set_tray_title_command(app, call);
  } else if (name == "reveal_in_finder") {
    reveal_in_finder_command(call);
  } else if (name == "start_engine_app") {
    start_engine_app_command(call);
  } else if (name == "is_engine_installed") {
    is_engine_installed_command(call);
  } else if (name == "get_whisper_model_status") {
    get_whisper_model_status_command(call);
  } else if (name == "transcribe_whisper_audio") {
    transcribe_whisper_audio_command(call);
  } else if (name == "download_whisper_model") {
    // The page's other calls go on while the file downloads.
    app.spawn([&app, call] { download_whisper_model_task(app, call); });
  } else if (name == "scan_board_files") {
    // The call is copied into the task since the handler's reference may end before the task runs;
    // app is held by reference and must outlive it.
    app.spawn([&app, call] { scan_board_files_task(app, call); });
  } else if (name == "apple_llm_generate") {
    app.spawn([call] { apple_llm_generate_task(call); });
  } else if (name == "apple_llm_availability") {
    app.spawn([call] { apple_llm_availability_task(call); });
  } else {
    return speech_recognizer_command(app, call);
  }
  return true;
}

} // namespace tessivo
