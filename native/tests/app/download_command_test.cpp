// The download command end to end against a local stand-in for the model repository.
#include "commands/command_handler.h"
#include "core/bridge_message.h"
#include "fake_app.h"
#include "fake_http_server.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace tessivo {
namespace {

namespace fs = std::filesystem;
using testing::FakeApp;
using testing::RecordedCall;

TEST(DownloadCommand, EmitsProgressEventsAndAnswersWithThePath) {
  // The process id keeps parallel runs apart, and the removal clears leftovers from an earlier run
  // that had the same id.
  fs::path data = fs::temp_directory_path() / ("tessivo-download-" + std::to_string(::getpid()));
  fs::remove_all(data);
  http_testing::FakeHttpServer server;
  server.respond("/ggerganov/whisper.cpp/resolve/main/ggml-small.bin",
                 http_testing::body_response(std::string(200'000, 'm')));
  // Both variables are in place before the handler is called and stay set until the task has run.
  // The server has to exist first, as its address comes from the running instance.
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("TESSIVO_WHISPER_MODEL_BASE_URL", server.base_url().c_str(), 1);

  FakeApp app;
  RecordedCall call("download_whisper_model", {{"model", "small"}});
  ASSERT_TRUE(command_handler(app, call.call));
  EXPECT_FALSE(call.answered());
  // The download happens here, on the test's own thread, so the answer and events are complete
  // when this returns.
  app.run_spawned();

  ASSERT_TRUE(call.ok()) << call.error();
  std::string path = call.value().get<std::string>();
  EXPECT_TRUE(path.ends_with("models/ggml-small.bin")) << path;
  // The size matches the body served, so a truncated file would fail.
  EXPECT_EQ(fs::file_size(path), 200'000u);
  ASSERT_FALSE(app.events.empty());
  for (const auto& [name, payload] : app.events) {
    EXPECT_EQ(name, "whisper-download-progress");
    EXPECT_EQ(payload.value("model", ""), "small") << payload.dump();
    // The page receives the keys in the order they were built.
    const std::string script = shell::detail::event_dispatch_script(name, payload);
    const size_t start = script.find('{');
    // Cuts the payload out of the script, from the first opening brace to the last closing one.
    const std::string sent = script.substr(start, script.rfind('}') - start + 1);
    const shell::Json parsed = shell::Json::parse(sent);
    std::vector<std::string> keys;
    for (const auto& [key, value] : parsed.items()) {
      keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"model", "completed", "total", "percent", "done"}))
        << sent;
  }
  // Falls back to false, so a last event without the key fails too.
  EXPECT_EQ(app.events.back().second.value("done", false), true) << app.events.back().second.dump();

  unsetenv("TESSIVO_WHISPER_MODEL_BASE_URL");
  fs::remove_all(data);
}

} // namespace
} // namespace tessivo
