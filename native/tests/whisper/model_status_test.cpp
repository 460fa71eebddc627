/*
 * Checks the JSON report on whether a Whisper model is installed, first for a path given directly,
 * then through the command that looks the model up by name. Most comparisons with a direct path
 * are made on the dumped text, so key order and the null size count as well as the values. The
 * command test sends its lookups into a temporary folder through environment variables, which are
 * put back before that folder is deleted.
 */
#include "model_status.h"
#include "test_support.h"
#include "tiny_model.h"

#include <gtest/gtest.h>

namespace tessivo::whisper {
namespace {

using testing::TempDir;
using testing::write_file;
using testing::write_tiny_model;

TEST(ModelStatus, MissingModelReportsNotInstalledWithNullSize) {
  TempDir dir;
  auto path = dir.path() / "ggml-base.bin";
  EXPECT_EQ(model_status(path, "base").dump(),
            nlohmann::ordered_json({{"modelPath", path.string()},
                                    {"exists", false},
                                    {"sizeBytes", nullptr},
                                    {"loadable", false},
                                    {"message", "Whisper base model is not installed yet"}})
                .dump());
}

// The path is pasted into the expected JSON as it is, which works only while it holds no character
// that JSON would escape.
TEST(ModelStatus, WholeModelReportsItsSizeAndInstalled) {
  TempDir dir;
  auto path = dir.path() / "ggml-small.bin";
  write_tiny_model(path);
  const auto size = std::filesystem::file_size(path);
  EXPECT_EQ(model_status(path, "small").dump(),
            R"({"modelPath":")" + path.string() + R"(","exists":true,"sizeBytes":)" +
                std::to_string(size) +
                R"(,"loadable":true,"message":"Whisper small model is installed"})");
}

// The file is named for "small" but the argument is "foo", so the message must come from the
// argument.
TEST(ModelStatus, MessageCarriesTheNameReceived) {
  TempDir dir;
  EXPECT_EQ(model_status(dir.path() / "ggml-small.bin", "foo")["message"],
            "Whisper foo model is not installed yet");
}

} // namespace
} // namespace tessivo::whisper

#include "model_files.h"
#include "whisper_commands.h"

namespace tessivo::whisper {
namespace {

using testing::ScopedEnv;

TEST(ModelStatusCommand, ReportsTheFileFoundThroughTheModelsVariable) {
  TempDir dir;
  ScopedEnv data("XDG_DATA_HOME", (dir.path() / "xdg").string());
  ScopedEnv home("HOME", (dir.path() / "home").string());
  ScopedEnv models(MODELS_DIR_ENV, (dir.path() / "extra").string());
  // A model in the resource folder would be reported instead of the one written below, so the test
  // cannot run beside one.
  if (std::filesystem::exists(*current_model_folders().resource / "ggml-base.bin")) {
    GTEST_SKIP() << "a real base model sits beside the test program";
  }
  write_file(dir.path() / "extra/ggml-base.bin", "abc");

  auto status = get_whisper_model_status("base");
  ASSERT_TRUE(status);
  // canonical() needs an existing file, so this comparison has to come before the removal.
  EXPECT_EQ(status.value()["modelPath"],
            std::filesystem::canonical(dir.path() / "extra/ggml-base.bin").string());
  EXPECT_EQ(status.value()["sizeBytes"], 3);

  // Gone again: noticed at the next call, reported at the user's model folder.
  std::filesystem::remove(dir.path() / "extra/ggml-base.bin");
  // This folder matters only now: while the file in "extra" existed, it was expected to win.
  if (auto dev = current_model_folders().dev_fallback;
      dev && std::filesystem::exists(*dev / "ggml-base.bin")) {
    GTEST_SKIP() << "a real base model sits in the development folder";
  }
  auto missing = get_whisper_model_status("base");
  EXPECT_EQ(missing.value()["modelPath"],
            (dir.path() / "xdg/com.tessivo.app/models/ggml-base.bin").string());
  EXPECT_EQ(missing.value()["exists"], false);
  EXPECT_EQ(missing.value()["message"], "Whisper base model is not installed yet");
}

} // namespace
} // namespace tessivo::whisper
