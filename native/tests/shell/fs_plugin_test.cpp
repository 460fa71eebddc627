/*
 * Exercises atomic file replacement and the plugin's file commands on real temporary folders. The
 * fixture splits its folder into home, which the scope allows, and outside, which it does not, and
 * sends commands through run as a name with JSON arguments. Tests then look at the disk directly,
 * because an error answer alone would not show that outside stayed untouched. The link tests swap
 * a folder for a link first at a fixed point between calls, then from a racing thread.
 */
#include "core/atomic_file.h"
#include "plugins/fs.h"
#include "temp_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace tessivo::shell::detail {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

// Makes writes past `bytes` fail (EFBIG) for the test's duration, as a full disk would.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    // Only the soft limit is lowered below. The hard limit keeps its value, so the destructor can
    // raise the soft one again without privileges.
    getrlimit(RLIMIT_FSIZE, &m_saved);
    // The default action of SIGXFSZ ends the process; only when it is ignored does the write
    // return EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
  rlimit m_saved{};
};

// Counts the direct entries of a folder, links and subfolders included, without descending, so a
// leftover temporary file shows up as one more.
size_t files_in(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicWrite, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  TempDir tmp;
  const auto file = tmp.path() / "board.md";
  write_text(file, "old content");
  {
    FileSizeLimit limit(1024);
    // 8192 bytes against a limit of 1024: the write can start but not finish, which is where a
    // half-written file would appear.
    auto r = write_file_atomic(file, std::string(8192, 'x'));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("failed to write file " + file.string()), std::string::npos);
  }
  EXPECT_EQ(read_text(file), "old content");
  // The one entry is board.md; a second would be the abandoned temporary file.
  EXPECT_EQ(files_in(tmp.path()), 1u);
}

TEST(AtomicWrite, ReplacesTheFileKeepingItsPermissions) {
  TempDir tmp;
  const auto file = tmp.path() / "board.md";
  write_text(file, "old");
  // Set explicitly, so the expected mode does not depend on the umask of the test run.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(write_file_atomic(file, "new").ok());
  EXPECT_EQ(read_text(file), "new");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(files_in(tmp.path()), 1u);
}

struct FsPlugin : ::testing::Test {
  TempDir tmp;
  // Holds no entries until SetUp assigns the real scope, once the folders under tmp exist.
  ScopeChecker scope{{}, {}};
  // home and outside are siblings, so a link or a ".." can leave the scope while staying in the
  // temporary folder. $HOME stands for tmp/home here, not for the home of the account running the
  // tests.
  void SetUp() override {
    fs::create_directories(tmp.path() / "home");
    fs::create_directories(tmp.path() / "outside");
    KnownDirs dirs;
    dirs.home = tmp / "home";
    scope = ScopeChecker({{ScopeEntry::Kind::Path, "$HOME/**"}}, dirs);
  }
  // run_fs_command answers in two layers: an empty optional for a command it does not know, and
  // otherwise the Result of the command. This peels off the outer layer; if it is empty, the
  // failure is recorded under the command's name and an error is returned, so the caller still has
  // a Result to inspect.
  Result<Json> run(const std::string& command, const Json& args) {
    auto r = run_fs_command(command, args, scope);
    EXPECT_TRUE(r.has_value()) << command;
    return r ? std::move(*r) : Result<Json>(make_error("unknown"));
  }
};

// Replacing a file by renaming a new one over its name would, on the link's own name, leave a
// plain file there and real.md unchanged. The link has to be resolved before the write, so both
// ends are checked.
TEST_F(FsPlugin, WritesThroughALinkReplaceTheTargetAndKeepTheLink) {
  write_text(tmp.path() / "home/real.md", "old");
  fs::create_symlink(tmp.path() / "home/real.md", tmp.path() / "home/link.md");
  ASSERT_TRUE(run("write_text_file", {{"path", tmp / "home/link.md"}, {"data", "new"}}).ok());
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "home/link.md"));
  EXPECT_EQ(read_text(tmp.path() / "home/real.md"), "new");
}

TEST_F(FsPlugin, RemovingALinkToAnOutsideFolderRemovesOnlyTheLink) {
  write_text(tmp.path() / "outside/keep", "k");
  fs::create_symlink(tmp.path() / "outside", tmp.path() / "home/out");
  // With recursive set, following the link would delete outside/keep, so the removal has to act on
  // the link entry itself.
  ASSERT_TRUE(run("remove", {{"path", tmp / "home/out"}, {"options", {{"recursive", true}}}}).ok());
  // symlink_status looks at the entry itself, whereas exists on the path would follow a link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.path() / "home/out")));
  EXPECT_EQ(read_text(tmp.path() / "outside/keep"), "k");
}

// The same path string is allowed before the swap and refused after it, so the scope must be
// checked anew in each call and an earlier answer must not be reused.
TEST_F(FsPlugin, AFolderSwappedForALinkBetweenCallsIsNotFollowedOutside) {
  fs::create_directories(tmp.path() / "home/vault");
  write_text(tmp.path() / "home/vault/a.md", "inside");
  write_text(tmp.path() / "outside/a.md", "outside");
  const std::string file = tmp / "home/vault/a.md";
  // Shows that the path is readable at first, so the refusals below come from the swap.
  ASSERT_EQ(run("read_text_file", {{"path", file}}).value(), "inside");

  fs::rename(tmp.path() / "home/vault", tmp.path() / "home/vault.old");
  fs::create_symlink(tmp.path() / "outside", tmp.path() / "home/vault");
  // The error repeats the path as it was asked for, not the place the link leads to.
  const std::string forbidden = "forbidden path: " + file;
  EXPECT_EQ(run("read_text_file", {{"path", file}}).error(), forbidden);
  EXPECT_EQ(run("read_file", {{"path", file}}).error(), forbidden);
  EXPECT_EQ(run("write_text_file", {{"path", file}, {"data", "x"}}).error(), forbidden);
  EXPECT_EQ(run("remove", {{"path", file}}).error(), forbidden);
  // The new path lies inside the scope, so this refusal comes from the old one.
  EXPECT_EQ(run("rename", {{"oldPath", file}, {"newPath", tmp / "home/b.md"}}).error(), forbidden);
  EXPECT_EQ(run("read_dir", {{"path", tmp / "home/vault"}}).error(),
            "forbidden path: " + (tmp / "home/vault"));
  EXPECT_FALSE(
      run("mkdir", {{"path", tmp / "home/vault/new"}, {"options", {{"recursive", true}}}}).ok());
  // An error and not false: either plain answer would tell the page something about a file
  // outside.
  EXPECT_FALSE(run("exists", {{"path", file}}).ok());
  EXPECT_EQ(read_text(tmp.path() / "outside/a.md"), "outside");
  // A folder made through the link or a deleted a.md would change this count.
  EXPECT_EQ(files_in(tmp.path() / "outside"), 1u);
  // The link itself is still the page's to remove.
  EXPECT_TRUE(run("remove", {{"path", tmp / "home/vault"}}).ok());
  EXPECT_TRUE(fs::exists(tmp.path() / "outside/a.md"));
}

// Every command, while another process swaps the folder for a link to outside in a loop.
TEST_F(FsPlugin, NoCommandReachesOutsideWhileTheFolderIsSwappedForALink) {
  const auto home = tmp.path() / "home";
  const auto outside = tmp.path() / "outside";
  fs::create_directories(home / "d");
  write_text(home / "d/a.md", "inside");
  write_text(outside / "a.md", "outside");
  fs::create_symlink(outside, home / "d.link");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // RENAME_EXCHANGE swaps two existing names in one step, so home/d is there at each moment,
    // either as the real folder or as the link. The second call of a round swaps them back.
    while (!stop) {
      ::renameat2(AT_FDCWD, (home / "d.link").c_str(), AT_FDCWD, (home / "d").c_str(),
                  RENAME_EXCHANGE);
      ::renameat2(AT_FDCWD, (home / "d").c_str(), AT_FDCWD, (home / "d.link").c_str(),
                  RENAME_EXCHANGE);
    }
  });
  const std::string d = tmp / "home/d";
  // The many rounds give the swap chances to fall between a command's check of the path and its
  // use.
  for (int i = 0; i < 400; ++i) {
    auto read = run("read_text_file", {{"path", d + "/a.md"}});
    // While the link is in place an error is the right answer, so both outcomes pass, but a
    // successful read must give the inside text. The write that follows puts the same text back,
    // which keeps this true for later rounds.
    ASSERT_TRUE(!read.ok() || read.value() == "inside") << "read " << i;
    // The answers from here on are ignored, since each command may succeed or be refused depending
    // on the moment. What counts is the state of outside after the loop.
    run("write_text_file", {{"path", d + "/a.md"}, {"data", "inside"}});
    run("mkdir", {{"path", d + "/new/deeper"}, {"options", {{"recursive", true}}}});
    run("write_file", {{"path", d + "/new/b.bin"}, {"data", "AAAA"}});
    run("rename", {{"oldPath", d + "/new/b.bin"}, {"newPath", d + "/new/c.bin"}});
    run("remove", {{"path", d + "/new"}, {"options", {{"recursive", true}}}});
    run("remove", {{"path", d + "/a.md.gone"}});
  }
  stop = true;
  // Nothing moves under home any more once the thread has ended, so the checks below see a settled
  // disk.
  swapper.join();
  EXPECT_EQ(read_text(outside / "a.md"), "outside");
  EXPECT_EQ(files_in(outside), 1u);
}

TEST_F(FsPlugin, FoldersAreMadeListedAndRemovedInside) {
  ASSERT_TRUE(
      run("mkdir", {{"path", tmp / "home/a/b/c"}, {"options", {{"recursive", true}}}}).ok());
  // Asking again for folders that exist succeeds with recursive set, so a caller need not look
  // first.
  ASSERT_TRUE(
      run("mkdir", {{"path", tmp / "home/a/b/c"}, {"options", {{"recursive", true}}}}).ok());
  ASSERT_TRUE(run("write_text_file", {{"path", tmp / "home/a/b/c/n.md"}, {"data", "n"}}).ok());
  fs::create_symlink(tmp.path() / "outside", tmp.path() / "home/a/out");
  write_text(tmp.path() / "outside/keep", "k");
  auto listed = run("read_dir", {{"path", tmp / "home/a"}});
  ASSERT_TRUE(listed.ok());
  // The two entries are b and out; c and n.md lie deeper and are not listed.
  EXPECT_EQ(listed.value().size(), 2u);
  for (const auto& e : listed.value()) {
    // isSymlink describes the entry itself and isDirectory what it leads to, so out is true for
    // both while b is true only for the second.
    EXPECT_EQ(e["isSymlink"], e["name"] == "out") << e.dump();
    EXPECT_EQ(e["isDirectory"], true) << e.dump();
  }
  EXPECT_EQ(run("exists", {{"path", tmp / "home/a/b/c/n.md"}}).value(), true);
  // A file missing inside the scope is a plain false, unlike the error for a path that leads
  // outside.
  EXPECT_EQ(run("exists", {{"path", tmp / "home/a/none"}}).value(), false);
  EXPECT_FALSE(run("remove", {{"path", tmp / "home/a"}}).ok()); // not empty, not recursive
  // The removal descends into b but only unlinks out, as the surviving keep shows.
  ASSERT_TRUE(run("remove", {{"path", tmp / "home/a"}, {"options", {{"recursive", true}}}}).ok());
  EXPECT_FALSE(fs::exists(tmp.path() / "home/a"));
  EXPECT_EQ(read_text(tmp.path() / "outside/keep"), "k");
  // An ordinary open of a pipe for reading waits for a writer, and this pipe has none.
  mkfifo((tmp / "home/pipe").c_str(), 0600);
  EXPECT_FALSE(run("read_text_file", {{"path", tmp / "home/pipe"}}).ok()); // answered, not stuck
}

// read_dir also cleans up after interrupted writes. A file goes only if its name has the leading
// dot and a six-character ending after ".tmp-" and it is old as well: thirty minutes is enough,
// while one just written stays.
TEST_F(FsPlugin, ListingAFolderRemovesOnlyTheWritersStaleTemporaryFiles) {
  const auto home = tmp.path() / "home";
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(30);
  struct Case {
    const char* name;
    bool old;
    bool stays;
  } cases[] = {
      {".board.md.tmp-Ab3xYz", true, false}, // a write cut short long ago
      {".board.md.tmp-Qw9rTy", false, true}, // a write that may still be running
      {"board.md.tmp-Ab3xYz", true, true},   // not the writer's name
      {".board.md.tmp-Ab3x", true, true},    {"board.md", true, true},
  };
  for (const auto& c : cases) {
    write_text(home / c.name, "x");
    if (c.old) {
      // Set after the write, which would otherwise renew the time.
      fs::last_write_time(home / c.name, old);
    }
  }
  auto listed = run("read_dir", {{"path", tmp / "home"}});
  ASSERT_TRUE(listed.ok());
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(home / c.name), c.stays) << c.name;
    const bool in_listing = std::any_of(listed.value().begin(), listed.value().end(),
                                        [&](const Json& e) { return e["name"] == c.name; });
    // The listing must agree with the disk, so a file deleted by this call is not offered to the
    // page.
    EXPECT_EQ(in_listing, c.stays) << c.name;
  }
}

TEST_F(FsPlugin, ArgumentsAndFailuresAnswerWithTexts) {
  EXPECT_EQ(run("read_text_file", Json::object()).error(),
            "invalid args `path` for command `read_text_file`: command read_text_file missing "
            "required key path");
  // home/a does not exist either, yet the answer is about the scope: the new path is checked
  // before the rename is tried.
  EXPECT_EQ(run("rename", {{"oldPath", tmp / "home/a"}, {"newPath", tmp / "outside/a"}}).error(),
            "forbidden path: " + (tmp / "outside/a"));
  EXPECT_EQ(run("read_text_file", {{"path", tmp / "home/none.md"}}).error(),
            "failed to read file " + (tmp / "home/none.md") + ": No such file or directory");
  // home/a is missing and a plain mkdir makes only the last folder; the recursive call after it
  // makes both.
  EXPECT_FALSE(run("mkdir", {{"path", tmp / "home/a/b"}}).ok()); // not recursive
  EXPECT_TRUE(run("mkdir", {{"path", tmp / "home/a/b"}, {"options", {{"recursive", true}}}}).ok());
  // write_file takes its data as base64, where write_text_file takes the text itself. Spaces and
  // "!" are not in that alphabet.
  EXPECT_FALSE(run("write_file", {{"path", tmp / "home/x.bin"}, {"data", "not base64!"}}).ok());
  // Called directly, because run would record a failure for the empty optional expected here.
  EXPECT_FALSE(run_fs_command("copy_file", Json::object(), scope).has_value());
}

} // namespace
} // namespace tessivo::shell::detail
