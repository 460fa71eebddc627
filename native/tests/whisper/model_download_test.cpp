/*
 * Downloads model files from a fake HTTP server and checks what is left on disk, which error comes
 * back and which progress events were sent. Most tests go through Download, which joins a server,
 * a temporary folder and the collected events; those needing another listener or overlapping
 * downloads call download_model_file directly. The bytes go to a .part file that takes the final
 * name only on success. Network failures begin with "Download failed: " and file failures with "IO
 * error: ", and done is true only once the file is installed.
 */
#include "fake_http_server.h"
#include "model_download.h"
#include "model_files.h"
#include "test_support.h"
#include "whisper_commands.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace tessivo::whisper {
namespace {

using http_testing::body_response;
using http_testing::cut_response;
using http_testing::FakeHttpServer;
using http_testing::FakeResponse;
using http_testing::Framing;
using http_testing::redirect_response;
using http_testing::status_response;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// The server answers at this path, which must equal the one built from the base address for the
// small model: the command test at the end relies on that match.
constexpr const char* FILE_PATH = "/ggerganov/whisper.cpp/resolve/main/ggml-small.bin";

// Byte i is 'a' + i % 26, so byte 27 is 'b'. Changing content lets a comparison notice misplaced
// bytes that a constant fill would hide.
std::string body_of(std::size_t n) {
  std::string body(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    body[i] = static_cast<char>('a' + i % 26);
  }
  return body;
}

// Holds everything one download touches. Several runs on one object share the server, the folder
// and the events, which pile up in order.
struct Download {
  FakeHttpServer server;
  TempDir dir;
  std::vector<nlohmann::ordered_json> events;

  // Only names the folder and does not create it, so a run in a fresh object also proves that the
  // download makes its own folder.
  std::filesystem::path folder() const { return dir.path() / "models"; }

  // The response is registered before the download starts, because the request is made inside the
  // call.
  Result<std::filesystem::path> run(FakeResponse response, const std::string& model = "small") {
    server.respond(FILE_PATH, std::move(response));
    return download_model_file(server.base_url() + FILE_PATH, folder(), "ggml-small.bin", model,
                               [&](const nlohmann::ordered_json& p) { events.push_back(p); });
  }
};

// Builds an expected event for the model "small". It goes through JSON text and back, so it
// compares by the values a reader of that text would get. The percent is a fraction: 1.0 means
// complete.
nlohmann::ordered_json progress(std::uint64_t completed, std::uint64_t total, double percent,
                                bool done) {
  return nlohmann::ordered_json::parse(
      nlohmann::ordered_json(
          download_progress("small", completed, total, static_cast<float>(percent), done))
          .dump());
}

TEST(ModelDownload, WritesTheFileThroughAPartFileAndReportsStartAndEnd) {
  Download d;
  // 300,000 bytes stay below the 512 KiB step, so only the start and end events are expected.
  auto body = body_of(300'000);
  auto installed = d.run(body_response(body));
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(installed.value(), d.folder() / "ggml-small.bin");
  EXPECT_EQ(read_file(installed.value()), body);
  EXPECT_FALSE(std::filesystem::exists(d.folder() / "ggml-small.bin.part"));
  ASSERT_EQ(d.events.size(), 2u);
  // Comparing the dumped text also pins the order of the keys and the way the numbers are written.
  EXPECT_EQ(d.events[0].dump(),
            R"({"model":"small","completed":0,"total":300000,"percent":0.0,"done":false})");
  EXPECT_EQ(d.events[1].dump(),
            R"({"model":"small","completed":300000,"total":300000,"percent":1.0,"done":true})");
}

TEST(ModelDownload, ProgressIsReportedOnlyAfterMoreThan512KiB) {
  // body size, content length sent, expected completed values of the events between first and last
  struct Case {
    std::size_t size;
    bool length;
    std::vector<std::uint64_t> middle;
  };
  // 524,288 bytes equal the step exactly and give no event in between; one byte more gives one.
  const Case cases[] = {
      {524'288, true, {}},
      {524'289, true, {524'289}},
      {524'289, false, {524'289}},
      {1'600'000, true, {}}, // checked by its gaps below
  };
  for (const auto& c : cases) {
    Download d;
    ASSERT_TRUE(
        d.run(body_response(body_of(c.size), c.length ? Framing::length : Framing::chunked)));
    ASSERT_GE(d.events.size(), 2u);
    // A chunked body announces no length, so its total is 0 until the end, when the last event
    // uses the received size as the total.
    const std::uint64_t total = c.length ? c.size : 0;
    EXPECT_EQ(d.events.front(), progress(0, total, 0.0, false));
    EXPECT_EQ(d.events.back(), progress(c.size, c.size, 1.0, true));
    // The size check above must come first: with fewer than two events these iterators would not
    // form a valid range.
    std::vector<nlohmann::ordered_json> middle(d.events.begin() + 1, d.events.end() - 1);
    if (c.size == 1'600'000) {
      // Events fire at the first chunk boundary past each step, so their count depends on how
      // the body is cut into chunks; the gaps between them do not.
      ASSERT_FALSE(middle.empty());
      std::uint64_t last = 0;
      for (const auto& e : middle) {
        auto completed = e["completed"].get<std::uint64_t>();
        // The first gap is counted from 0, the start event, and each later one from the event
        // before it.
        EXPECT_GT(completed - last, PROGRESS_STEP_BYTES);
        EXPECT_FLOAT_EQ(e["percent"].get<float>(), static_cast<float>(completed) / 1'600'000.0f);
        EXPECT_FALSE(e["done"].get<bool>());
        last = completed;
      }
      EXPECT_LE(1'600'000 - last, PROGRESS_STEP_BYTES + 64 * 1024); // no long silence at the end
      continue;
    }
    ASSERT_EQ(middle.size(), c.middle.size()) << c.size << " length " << c.length;
    for (std::size_t i = 0; i < middle.size(); ++i) {
      // With a known length of 524,289 the middle event already has percent 1.0 and differs from
      // the last one only in done. With no known total the percent stays 0.0, which also avoids
      // dividing by zero.
      double percent =
          total == 0
              ? 0.0
              : static_cast<double>(static_cast<float>(c.middle[i]) / static_cast<float>(total));
      EXPECT_EQ(middle[i], progress(c.middle[i], total, percent, false));
    }
  }
}

TEST(ModelDownload, HttpErrorFailsWithoutCreatingAPartFile) {
  Download d;
  auto result = d.run(status_response(404, "Not Found", "Entry not found"));
  ASSERT_FALSE(result);
  // rfind with position 0 can match only at the very start, so a result of 0 means that the
  // message has this prefix.
  EXPECT_EQ(result.error().rfind("Download failed: ", 0), 0u) << result.error();
  EXPECT_NE(result.error().find("404"), std::string::npos) << result.error();
  EXPECT_FALSE(std::filesystem::exists(d.folder() / "ggml-small.bin.part"));
  EXPECT_FALSE(std::filesystem::exists(d.folder() / "ggml-small.bin"));
  // The error status is noticed before the start event is sent, so a listener hears nothing.
  EXPECT_TRUE(d.events.empty());
}

TEST(ModelDownload, BodyCutMidwayFailsKeepsTheInstalledFileAndRemovesThePart) {
  Download d;
  // An older model under the final name shows that a failed download leaves it alone until a
  // complete part can replace it.
  write_file(d.folder() / "ggml-small.bin", "previous model");
  auto result = d.run(cut_response(body_response(body_of(1'000'000)), 600'000));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().rfind("Download failed: ", 0), 0u) << result.error();
  EXPECT_EQ(read_file(d.folder() / "ggml-small.bin"), "previous model");
  EXPECT_FALSE(std::filesystem::exists(d.folder() / "ggml-small.bin.part"));
  ASSERT_FALSE(d.events.empty());
  // Progress had begun, so there are events, but none may end by claiming the file is done.
  EXPECT_FALSE(d.events.back()["done"].get<bool>());

  // The next download truncates the part file and starts over.
  auto again = d.run(body_response(body_of(1000)));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(read_file(d.folder() / "ggml-small.bin"), body_of(1000));
}

// A full disk, as the file system reports it to a writer: the write fails partway.
TEST(ModelDownload, AWriteThatFailsPartwayIsAnIoErrorAndLeavesNoPartFile) {
  Download d;
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with an error the download can report.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, since a process may raise that again up to the hard limit
  // without privileges.
  small.rlim_cur = 300'000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = d.run(body_response(body_of(1'000'000)));
  // The limit and the signal handling apply to the whole process, so both are restored before the
  // first assertion that could leave the test early.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().rfind("IO error: ", 0), 0u) << result.error();
  EXPECT_FALSE(std::filesystem::exists(d.folder() / "ggml-small.bin.part"));
  EXPECT_FALSE(std::filesystem::exists(d.folder() / "ggml-small.bin"));
}

TEST(ModelDownload, ChunkedBodyCutMidwayFails) {
  Download d;
  // Without a content length there is no byte count to compare with; the break shows only in the
  // missing end of the chunked stream.
  auto result = d.run(cut_response(body_response(body_of(200'000), Framing::chunked), 100'000));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().rfind("Download failed: ", 0), 0u) << result.error();
  EXPECT_FALSE(std::filesystem::exists(d.folder() / "ggml-small.bin"));
}

TEST(ModelDownload, FollowsRedirectsToTheFile) {
  Download d;
  d.server.respond("/cdn/blob", body_response("weights"));
  auto result = d.run(redirect_response("/cdn/blob"));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file(result.value()), "weights");
  // The list shows that both addresses were requested, in this order and once each.
  EXPECT_EQ(d.server.requests(), (std::vector<std::string>{FILE_PATH, "/cdn/blob"}));
}

TEST(ModelDownload, EmptyBodyInstallsAnEmptyFile) {
  Download d;
  auto result = d.run(body_response(""));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(std::filesystem::file_size(result.value()), 0u);
  ASSERT_EQ(d.events.size(), 2u);
  // An empty body counts as complete: percent is 1.0, not the result of dividing 0 by 0.
  EXPECT_EQ(d.events.back(), progress(0, 0, 1.0, true));
}

TEST(ModelDownload, UnreachableServerFailsAsDownload) {
  TempDir dir;
  std::string url;
  {
    // The server lives only in this block. Its address outlives it, so the download meets a port
    // where it no longer listens.
    FakeHttpServer closed;
    url = closed.base_url() + FILE_PATH;
  }
  auto result = download_model_file(url, dir.path(), "ggml-small.bin", "small", [](const auto&) {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().rfind("Download failed: ", 0), 0u) << result.error();
}

TEST(ModelDownload, FileSystemFailuresAreIoErrors) {
  {
    Download d; // the models folder cannot be created: a file stands in its way
    write_file(d.folder(), "not a folder");
    auto result = d.run(body_response("x"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().rfind("IO error: ", 0), 0u) << result.error();
  }
  {
    Download d; // the part file cannot be opened
    // A directory under the part file's name cannot be opened for writing.
    std::filesystem::create_directories(d.folder() / "ggml-small.bin.part");
    auto result = d.run(body_response("x"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().rfind("IO error: ", 0), 0u) << result.error();
  }
  {
    Download d; // the finished part cannot replace the target
    // The target name is now a folder with something in it, which a file cannot replace by
    // renaming.
    write_file(d.folder() / "ggml-small.bin/keep", "x");
    auto result = d.run(body_response("x"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().rfind("IO error: ", 0), 0u) << result.error();
    // The whole body had arrived, yet done was not reported, so that event must wait until the
    // file is in place.
    EXPECT_FALSE(d.events.back()["done"].get<bool>());
  }
}

TEST(ModelDownload, ASecondDownloadOfTheSameFileIsRefusedWhileTheFirstRuns) {
  FakeHttpServer server;
  TempDir dir;
  const auto body = body_of(700'000);
  server.respond(FILE_PATH, body_response(body));
  const auto url = server.base_url() + FILE_PATH;
  std::vector<std::string> refusals;
  // The second attempt runs inside the first one's listener, so the first is certain to be
  // unfinished. It has to be refused at once: waiting for the first would never end.
  auto first = download_model_file(
      url, dir.path(), "ggml-small.bin", "small", [&](const nlohmann::ordered_json& p) {
        // Only the start event has completed at 0. The 700,000 bytes also cause later events,
        // which must not start further attempts.
        if (p["completed"] != 0) {
          return;
        }
        // Another name of the same file, while this one runs.
        auto second =
            download_model_file(url, dir.path(), "ggml-small.bin", "foo", [](const auto&) {});
        refusals.push_back(second ? "installed" : second.error());
      });
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(refusals, (std::vector<std::string>{
                          "Download failed: ggml-small.bin is already being downloaded"}));
  EXPECT_EQ(read_file(first.value()), body);
  // The refused attempt never reached the server, so only the first download's request is counted.
  EXPECT_EQ(server.requests().size(), 1u);
  // Once it has ended the file can be fetched again.
  EXPECT_TRUE(download_model_file(url, dir.path(), "ggml-small.bin", "small", [](const auto&) {}));
}

TEST(ModelDownload, ThrowingProgressListenerDoesNotFailTheDownload) {
  FakeHttpServer server;
  TempDir dir;
  // 600,000 bytes exceed the step, so the listener gets to throw while the body is arriving as
  // well as at the start and end.
  server.respond(FILE_PATH, body_response(body_of(600'000)));
  auto result =
      download_model_file(server.base_url() + FILE_PATH, dir.path(), "ggml-small.bin", "small",
                          [](const auto&) { throw std::runtime_error("page gone"); });
  EXPECT_TRUE(result) << result.error();
}

TEST(ModelDownloadCommand, InstallsTheSmallFileIntoTheDataFolderForAnyName) {
  FakeHttpServer server;
  TempDir dir;
  // Both variables must be set before the command runs, since it takes its folder and server
  // address from them.
  ScopedEnv data("XDG_DATA_HOME", dir.path().string());
  ScopedEnv base(MODEL_BASE_URL_ENV, server.base_url());
  server.respond(FILE_PATH, body_response("model bytes"));
  std::vector<nlohmann::ordered_json> events;
  auto result =
      download_whisper_model("foo", [&](const nlohmann::ordered_json& p) { events.push_back(p); });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(), (dir.path() / "com.tessivo.app/models/ggml-small.bin").string());
  EXPECT_EQ(read_file(result.value()), "model bytes");
  ASSERT_EQ(events.size(), 2u);
  // The events carry the name that was asked for, although the unknown name "foo" installs the
  // small file.
  EXPECT_EQ(events[0]["model"], "foo");
  EXPECT_EQ(events[1]["model"], "foo");
}

} // namespace
} // namespace tessivo::whisper
