/*
 * Follows a model name to a path: the name selects a file name, the known folders turn it into
 * candidates in order of priority, and the first one that exists wins. Unknown names mean the
 * small model for files and download addresses alike. The lookup tests build their own folders
 * under a temporary root, while those that read the environment set its variables through
 * ScopedEnv so the machine's own values do not decide the result.
 */
#include "model_files.h"
#include "resource_dir.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace tessivo::whisper {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// The match is exact: "Medium" with a capital and "base " with a trailing space both count as
// unknown.
TEST(ModelFiles, NamesMapToFilesAndEverythingElseIsSmall) {
  const std::pair<const char*, const char*> cases[] = {
      {"medium", "ggml-medium.bin"}, {"base", "ggml-base.bin"},    {"small", "ggml-small.bin"},
      {"", "ggml-small.bin"},        {"Medium", "ggml-small.bin"}, {"large", "ggml-small.bin"},
      {"base ", "ggml-small.bin"},
  };
  for (const auto& [model, file] : cases) {
    EXPECT_EQ(model_file_name(model), file) << '"' << model << '"';
  }
}

TEST(ModelFiles, DownloadAddressIsTheRepositoryFileOfTheModel) {
  // Clears any override set on the machine, which would otherwise replace the public address.
  ScopedEnv no_override(MODEL_BASE_URL_ENV, std::nullopt);
  EXPECT_EQ(model_download_url("base"),
            "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-base.bin");
  EXPECT_EQ(model_download_url("foo"),
            "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.bin");
}

TEST(ModelFiles, DownloadAddressFollowsTheBaseOverride) {
  // The base ends in a slash, yet the expected address has a single one where the parts join.
  ScopedEnv base(MODEL_BASE_URL_ENV, "http://127.0.0.1:9/");
  EXPECT_EQ(model_download_url("medium"),
            "http://127.0.0.1:9/ggerganov/whisper.cpp/resolve/main/ggml-medium.bin");
}

// Sets all five folders to paths under one temporary root. None of them is created, so a test
// decides what exists by writing files.
struct Folders {
  TempDir root;
  ModelFolders folders;
  Folders() {
    folders.resource = root.path() / "resource/models";
    folders.app_data = root.path() / "data/models";
    folders.shared = root.path() / "prefix/share/models";
    folders.env_dir = root.path() / "env";
    folders.dev_fallback = root.path() / "dev/resources/models";
  }
};

TEST(ModelFiles, CandidatesComeInPriorityOrderAndAbsentFoldersAreSkipped) {
  Folders f;
  // No file exists yet and all five paths are still returned: candidates are listed without
  // looking at the disk.
  auto all = model_path_candidates(f.folders, "ggml-base.bin");
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0], *f.folders.resource / "ggml-base.bin");
  EXPECT_EQ(all[1], *f.folders.app_data / "ggml-base.bin");
  EXPECT_EQ(all[2], *f.folders.shared / "ggml-base.bin");
  EXPECT_EQ(all[3], *f.folders.env_dir / "ggml-base.bin");
  EXPECT_EQ(all[4], *f.folders.dev_fallback / "ggml-base.bin");

  f.folders.resource.reset();
  f.folders.shared.reset();
  f.folders.dev_fallback.reset();
  auto some = model_path_candidates(f.folders, "ggml-base.bin");
  // The data and environment folders remain, which were entries 1 and 3 of the full list, and they
  // keep their order.
  EXPECT_EQ(some, (std::vector{all[1], all[3]}));
}

TEST(ModelFiles, FirstExistingCandidateWins) {
  // Each row: which folders hold the file; the expected winner.
  struct Case {
    // The numbers index the candidate list: 0 resource, 1 data, 2 shared, 3 environment, 4
    // development.
    std::vector<int> present;
    int winner;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4}, 0}, // resource folder beats the data folder
      {{1, 2, 3, 4}, 1},    // the user's own download beats the one the package ships
      {{2, 3, 4}, 2},
      {{3, 4}, 3}, // the environment folder is used when nothing before it has the file
      {{4}, 4},
      {{}, 1}, // nothing anywhere: the user's data folder, where a copied file would be found
  };
  for (const auto& c : cases) {
    // New folders for each row, so files written for an earlier row cannot win in a later one.
    Folders f;
    auto candidates = model_path_candidates(f.folders, "ggml-small.bin");
    for (int i : c.present) {
      write_file(candidates[static_cast<std::size_t>(i)], "x");
    }
    const auto& expected = candidates[static_cast<std::size_t>(c.winner)];
    // "large" is an unknown name and maps to ggml-small.bin, the file the candidates were built
    // for.
    auto found = resolve_model_path(f.folders, "large");
    // A found path comes back canonical. When nothing is present the plain candidate is expected,
    // as canonical would throw for a path that does not exist.
    EXPECT_EQ(found, c.present.empty() ? expected : std::filesystem::canonical(expected))
        << "winner " << c.winner;
  }
}

TEST(ModelFiles, FoundPathIsCanonicalWithLinksResolved) {
  Folders f;
  write_file(f.root.path() / "real/ggml-small.bin", "x");
  std::filesystem::create_directories(*f.folders.env_dir);
  std::filesystem::create_symlink(f.root.path() / "real/ggml-small.bin",
                                  *f.folders.env_dir / "ggml-small.bin");
  // The answer names the real file and not the link in the environment folder through which it was
  // found.
  EXPECT_EQ(resolve_model_path(f.folders, "small"),
            std::filesystem::canonical(f.root.path() / "real/ggml-small.bin"));

  // A dangling link has no readable metadata, so it does not count.
  Folders g;
  std::filesystem::create_directories(*g.folders.env_dir);
  std::filesystem::create_symlink(g.root.path() / "gone", *g.folders.env_dir / "ggml-small.bin");
  EXPECT_EQ(resolve_model_path(g.folders, "small"), *g.folders.app_data / "ggml-small.bin");

  // Missing everywhere: the user's model folder, or the last folder when that is unknown.
  g.folders.app_data.reset();
  EXPECT_EQ(resolve_model_path(g.folders, "small"), *g.folders.dev_fallback / "ggml-small.bin");
}

TEST(ModelFiles, FoldersComeFromTheProgramAndTheEnvironment) {
  TempDir dir;
  ScopedEnv data("XDG_DATA_HOME", (dir.path() / "xdg").string());
  ScopedEnv home("HOME", (dir.path() / "home").string());
  ScopedEnv models(MODELS_DIR_ENV, (dir.path() / "extra").string());
  auto folders = current_model_folders();
  // The resource and shared folders follow from where the program lies, so the variables set above
  // do not move them.
  EXPECT_EQ(folders.resource, resource_dir() / "models");
  EXPECT_EQ(folders.app_data, dir.path() / "xdg/com.tessivo.app/models");
  EXPECT_EQ(folders.shared, resource_dir().parent_path() / "share/com.tessivo.app/models");
  EXPECT_EQ(folders.env_dir, dir.path() / "extra");
  // The tests run from a development build, which keeps its source tree's model folder.
  ASSERT_TRUE(folders.dev_fallback.has_value());
  EXPECT_EQ(folders.dev_fallback->filename(), "models");
  // Two levels above the models folder lies the root of the source tree, recognised by its
  // CMakeLists.txt.
  EXPECT_TRUE(std::filesystem::exists(folders.dev_fallback->parent_path().parent_path() /
                                      "CMakeLists.txt"));
  // Downloads go to the same folder the lookup reads as app_data, so an installed model is found
  // afterwards.
  EXPECT_EQ(download_folder(), dir.path() / "xdg/com.tessivo.app/models");
}

// An empty value must count as unset: joined with a file name, an empty path would point into the
// current directory.
TEST(ModelFiles, UnsetOrEmptyModelsVariableAddsNoFolder) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv models(MODELS_DIR_ENV, value);
    EXPECT_FALSE(current_model_folders().env_dir.has_value());
  }
}

} // namespace
} // namespace tessivo::whisper
