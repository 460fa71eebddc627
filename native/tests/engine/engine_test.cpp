/*
 * Checks how an ollama program is found and how it is started. The search tests hand find_ollama a
 * PATH string and a list of install places, so the machine's own setup plays no part. The command
 * tests go through the real PATH variable of this process, which the fixture saves and restores
 * around each test. Shell scripts in a temporary directory stand in for ollama.
 */
#include "engine/engine_commands.h"
#include "engine/ollama_location.h"
#include "llm_helper/temp_dir.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace tessivo::engine;
using namespace std::chrono_literals;
using tessivo::testing::TempDir;

namespace {

// The execute permission is what separates these files from those made with dir.write alone; an
// empty body gives a script that does nothing and succeeds.
fs::path make_program(const TempDir& dir, const std::string& name, const std::string& body) {
  auto path = dir.write(name, "#!/bin/sh\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// The path is shortened by its text alone, without following links, so a result found through a
// symlink stays "links/ollama" and does not turn into "b/ollama".
std::string located(const EngineSearch& search, const TempDir& dir) {
  auto found = find_ollama(search);
  return found ? found->lexically_relative(dir.path()).string() : "none";
}

TEST(FindOllama, SearchesAbsolutePathEntriesThenInstallPlaces) {
  TempDir dir;
  make_program(dir, "a/ollama", "");
  make_program(dir, "b/ollama", "");
  make_program(dir, "place1/ollama", "");
  make_program(dir, "place2/ollama", "");
  dir.write("notexec/ollama", "");
  fs::create_directories(dir / "folder/ollama");
  fs::create_directories(dir / "links");
  fs::create_symlink(dir / "b/ollama", dir / "links/ollama");
  const auto d = [&](const char* name) { return (dir / name).string(); };
  const std::vector<fs::path> places = {dir / "missing/ollama", dir / "place1/ollama",
                                        dir / "place2/ollama"};

  struct Case {
    std::string path_env;
    std::vector<fs::path> places;
    std::string expected;
  };
  // PATH entries come before install places, each in order. In the second row a file without
  // execute permission, a directory and an empty entry are passed over until b/ollama. With an
  // empty PATH, the missing place is skipped and place1/ollama wins.
  for (const Case& c : std::vector<Case>{
           {d("a") + ":" + d("b"), places, "a/ollama"},
           {d("notexec") + ":" + d("folder") + "::" + d("b"), places, "b/ollama"},
           {d("links"), {}, "links/ollama"},
           {"", places, "place1/ollama"},
           {d("notexec"), {dir / "notexec/ollama", dir / "place2/ollama"}, "place2/ollama"},
           {"", {}, "none"},
       }) {
    EXPECT_EQ(located({c.path_env, c.places}, dir), c.expected) << c.path_env;
  }
}

TEST(FindOllama, IgnoresRelativePathEntries) {
  TempDir dir;
  make_program(dir, "rel/ollama", "");
  // From inside the temporary directory "rel" does lead to a runnable ollama, so only refusing
  // relative entries gives no result. The working directory belongs to the whole process and is
  // put back before the check.
  auto cwd = fs::current_path();
  fs::current_path(dir.path());
  auto found = find_ollama({"rel::.", {}});
  fs::current_path(cwd);
  EXPECT_FALSE(found.has_value());
}

class EngineCommands : public ::testing::Test {
protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // Copied into a string, because the pointer from getenv may not outlive a later setenv.
    saved_path = path != nullptr ? path : "";
  }
  void TearDown() override { ::setenv("PATH", saved_path.c_str(), 1); }

  std::string saved_path;
  TempDir dir;
};

TEST_F(EngineCommands, InstalledWhenOllamaIsOnPath) {
  make_program(dir, "bin/ollama", "");
  ::setenv("PATH", (dir / "bin").c_str(), 1);
  EXPECT_TRUE(is_engine_installed());
}

TEST_F(EngineCommands, StartsOllamaServeDetachedWithoutWaiting) {
  // The script sets its own PATH because the test's PATH names only the fake's directory, without
  // sleep or readlink. It writes a .tmp file and renames it, so a marker that exists is complete.
  const auto marker = dir / "marker.txt";
  const auto go = dir / "go";
  // Records how it was started, once the test says so: a caller that waited for it would never
  // return, and run into the test's timeout.
  make_program(dir, "bin/ollama",
               "PATH=/usr/bin:/bin; while [ ! -e '" + go.string() +
                   "' ]; do sleep 0.01; done\n"
                   "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1)\n"
                   "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
                   "printf 'args=%s\\nstdin=%s\\nstdout=%s\\nleader=%s/%s\\n' \"$*\" \"$in\" "
                   "\"$out\" \"$sid\" $$ > '" +
                   marker.string() + ".tmp'\nmv '" + marker.string() + ".tmp' '" + marker.string() +
                   "'");
  ::setenv("PATH", (dir / "bin").c_str(), 1);

  auto started = start_engine_app();
  ASSERT_TRUE(started) << started.error();
  // The script cannot pass its loop before `go` exists, so the marker must still be absent here.
  EXPECT_FALSE(fs::exists(marker));
  std::ofstream(go).put('\n');

  while (!fs::exists(marker)) {
    std::this_thread::sleep_for(10ms);
  }
  std::ifstream in(marker);
  std::stringstream text;
  text << in.rdbuf();
  // Field 6 of /proc/<pid>/stat is the session id, and a session leader's equals its own process
  // id. From "leader=4321/4321", dropping 7 characters leaves "4321/4321", whose two halves must
  // match.
  std::string leader_line = text.str().substr(text.str().find("leader="));
  leader_line = leader_line.substr(7, leader_line.find('\n') - 7);
  auto slash = leader_line.find('/');
  EXPECT_EQ(text.str().substr(0, text.str().find("leader=")),
            "args=serve\nstdin=/dev/null\nstdout=/dev/null\n");
  EXPECT_EQ(leader_line.substr(0, slash), leader_line.substr(slash + 1))
      << "ollama should lead a session of its own";
}

TEST_F(EngineCommands, StartFailsWithTheSystemTextWhenOllamaCannotRun) {
  ::setenv("PATH", (dir / "empty").c_str(), 1);
  // The usual install places are searched even with a useless PATH, so a real ollama would be
  // started here.
  if (is_engine_installed()) {
    GTEST_SKIP() << "a real ollama is installed in a usual place";
  }
  auto started = start_engine_app();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "Failed to start AI engine: No such file or directory");

  // Found but not startable: a script whose interpreter does not exist.
  make_program(dir, "bin/ollama", "");
  // Rewriting the content keeps the execute permission, so the search still finds the file. The
  // kernel reports a missing interpreter as ENOENT, hence the same text as for a missing program.
  std::ofstream(dir / "bin/ollama") << "#!/nonexistent/interpreter\n";
  ::setenv("PATH", (dir / "bin").c_str(), 1);
  started = start_engine_app();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "Failed to start AI engine: No such file or directory");
}

} // namespace
