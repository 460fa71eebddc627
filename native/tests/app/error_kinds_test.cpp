// Each failure the page acts on, made by the command that really makes it, reaches the page's
// bridge script with its kind beside its unchanged text.
#include "commands/command_handler.h"
#include "core/bridge_message.h"
#include "fake_app.h"
#include "plugins/fs.h"
#include "plugins/updater/updater.h"
#include "tiny_model.h"
#include "whisper/model_files.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace tessivo {
namespace {

using shell::Json;
using testing::FakeApp;
using testing::RecordedCall;
namespace fs = std::filesystem;

/** A model folder of this test's own, where the program looks for speech models. */
class ModelFolder {
public:
  ModelFolder() {
    // mkdtemp overwrites the XXXXXX in place, so the pattern has to be a writable string;
    // canonical then resolves symbolic links in the temporary path.
    std::string pattern = (fs::temp_directory_path() / "tessivo-kinds-XXXXXX").string();
    m_path = fs::canonical(mkdtemp(pattern.data()));
    // The variable belongs to the whole process, so two of these folders must not be alive at
    // once; the destructor clears it and does not bring back an earlier value.
    setenv("TESSIVO_WHISPER_MODELS_DIR", m_path.c_str(), 1);
  }
  ~ModelFolder() {
    unsetenv("TESSIVO_WHISPER_MODELS_DIR");
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    fs::remove_all(m_path, ec);
  }
  const fs::path& path() const { return m_path; }

private:
  fs::path m_path;
};

/** The reply the page's bridge script reads for an application command. */
Json app_reply(const std::string& name, const Json& args) {
  FakeApp app;
  RecordedCall c(name, args);
  EXPECT_TRUE(command_handler(app, c.call)) << name;
  // FakeApp only queues the work a command spawns, so a command that answers from a worker has no
  // answer until the queue is run here.
  app.run_spawned();
  EXPECT_TRUE(c.answered()) << name;
  // The first star opens the shared pointer, the second the optional, leaving the Result to
  // encode.
  return Json::parse(shell::detail::encode_bridge_reply(**c.answer));
}

// For failures made by calling a plugin directly: they pass through the same encoder as command
// replies, so both can be compared with the same expected JSON.
Json reply_of(const Result<Json>& result) {
  return Json::parse(shell::detail::encode_bridge_reply(result));
}

TEST(ErrorKinds, EachKindReachesThePageBesideItsText) {
  // Has to come before resolve_model_path is asked below, and stays alive until the last reply has
  // been made.
  ModelFolder models;
  // A model that never hears a word, under the name "base".
  whisper::testing::TinyModelOptions mute;
  mute.kind = whisper::testing::TinyModelKind::Mute;
  whisper::testing::write_tiny_model(models.path() / "ggml-base.bin", mute);
  // Where the program says it looked last, with the file nowhere.
  const std::string missing = whisper::resolve_model_path("medium").string();
  // 32000 samples for two seconds is 16000 a second, the rate Whisper models take.
  const Json two_seconds = Json(std::vector<double>(32000, 0.01));

  struct Case {
    const char* what;
    // Held as a function so that the command runs inside the loop, next to the check that names
    // its case.
    std::function<Json()> reply;
    std::string error;
    std::string kind;
  };
  const Case cases[] = {
      {"a transcription with no model file",
       [&] {
         return app_reply("transcribe_whisper_audio", {{"samples", {0.1}}, {"model", "medium"}});
       },
       "Whisper model not found: " + missing, "model-not-found"},
      {"a recognizer started with no model file",
       [&] {
         // The recognizer puts its own code in front of the text, yet the kind equals that of the
         // plain transcription, so the page can act without parsing the text.
         return app_reply("speech_recognizer_start", {{"lang", "ja-JP"}, {"model", "medium"}});
       },
       "service-not-allowed: Whisper model not found: " + missing, "model-not-found"},
      {"a transcription that hears nothing",
       [&] {
         return app_reply("transcribe_whisper_audio",
                          {{"samples", two_seconds}, {"model", "base"}});
       },
       "Whisper returned empty transcription", "empty-transcription"},
      {"a file read outside the scope",
       [&] {
         shell::detail::KnownDirs dirs;
         dirs.home = models.path().string();
         shell::detail::ScopeChecker scope({{shell::ScopeEntry::Kind::Path, "$HOME/**"}}, dirs);
         return reply_of(
             *shell::detail::run_fs_command("read_text_file", {{"path", "/etc/hostname"}}, scope));
       },
       "forbidden path: /etc/hostname", "scope-refused"},
      {"an update check where the package manager updates",
       [] {
         shell::detail::UpdaterPlugin updater;
         shell::detail::UpdaterEnv env;
         env.config.package_managed = true;
         return reply_of(updater.check(env));
       },
       shell::k_package_managed_updates, "package-managed"},
  };
  for (const auto& c : cases) {
    const Json reply = c.reply();
    // Comparing the whole object also catches an extra field, not just a wrong text or kind.
    EXPECT_EQ(reply, Json({{"ok", false}, {"error", c.error}, {"kind", c.kind}})) << c.what;
  }
}

TEST(ErrorKinds, FailuresThePageOnlyShowsHaveNoKind) {
  // The new folder holds no model, yet the empty sample list must give a failure without a kind,
  // so it has to be refused before a missing model is reported.
  ModelFolder models;
  const Json cases[] = {
      app_reply("transcribe_whisper_audio", {{"samples", Json::array()}, {"model", "small"}}),
      app_reply("reveal_in_finder", {{"path", "/no/such"}}),
      app_reply("speech_recognizer_stop", {{"sessionId", 99}}),
  };
  for (const auto& reply : cases) {
    EXPECT_EQ(reply["ok"], false) << reply;
    // The key must be absent; an empty or null kind would fail too.
    EXPECT_FALSE(reply.contains("kind")) << reply;
  }
}

} // namespace
} // namespace tessivo
