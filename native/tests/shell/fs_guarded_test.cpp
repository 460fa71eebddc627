#include "plugins/fs.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tessivo::shell::detail {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

struct GuardedWrite : ::testing::Test {
  TempDir tmp;
  ScopeChecker scope{{}, {}};
  std::string file;
  void SetUp() override {
    fs::create_directories(tmp.path() / "home");
    fs::create_directories(tmp.path() / "outside");
    KnownDirs dirs;
    dirs.home = tmp / "home";
    scope = ScopeChecker({{ScopeEntry::Kind::Path, "$HOME/**"}}, dirs);
    file = tmp / "home/board.md";
  }
  Json run(const std::string& command, const Json& args) {
    auto r = run_fs_command(command, args, scope);
    EXPECT_TRUE(r.has_value() && r->ok()) << command << (r && !r->ok() ? r->error() : "");
    return r && r->ok() ? r->value() : Json(nullptr);
  }
  std::string stamp() { return run("read_text_file_stamped", {{"path", file}})["stamp"]; }
  Json write(const std::string& data, const Json& expected, Json extra = Json::object()) {
    extra["path"] = file;
    extra["data"] = data;
    extra["stamp"] = expected;
    return run("write_text_file_unless_changed", extra);
  }
};

TEST_F(GuardedWrite, AStampedReadGivesTextAndAStampThatFollowsEveryChange) {
  EXPECT_EQ(run("read_text_file_stamped", {{"path", file}}),
            (Json{{"text", nullptr}, {"stamp", nullptr}}));
  write_text(file, "one");
  const Json first = run("read_text_file_stamped", {{"path", file}});
  EXPECT_EQ(first["text"], "one");
  EXPECT_EQ(first["utf8"], true);
  // Same size as before: the hash and time tell them apart.
  write_text(file, "two");
  EXPECT_NE(stamp(), first["stamp"].get<std::string>());
  write_text(file, std::string("\xff\xfe", 2));
  EXPECT_EQ(run("read_text_file_stamped", {{"path", file}})["utf8"], false);
}

TEST_F(GuardedWrite, WritesOnlyOverTheFileLastSeen) {
  // No file expected and none there: written.
  Json r = write("mine", nullptr);
  EXPECT_EQ(r["status"], "written");
  EXPECT_EQ(r["stamp"], stamp());
  // The same bytes again, or no data (only a check): nothing to write.
  EXPECT_EQ(write("mine", r["stamp"])["status"], "same");
  EXPECT_EQ(run("write_text_file_unless_changed", {{"path", file}, {"stamp", r["stamp"]}}),
            (Json{{"status", "same"}, {"stamp", r["stamp"]}}));
  r = write("mine 2", r["stamp"]);
  EXPECT_EQ(r["status"], "written");
  EXPECT_EQ(read_text(file), "mine 2");

  // Another program writes: the write is refused and the page gets that program's text.
  write_text(file, "theirs\n");
  const Json changed = write("mine 3", r["stamp"]);
  EXPECT_EQ(changed["status"], "changed");
  EXPECT_EQ(changed["text"], "theirs\n");
  EXPECT_EQ(changed["stamp"], stamp());
  EXPECT_EQ(read_text(file), "theirs\n");
  // A file made meanwhile where none was expected is theirs too.
  EXPECT_EQ(write("mine 4", nullptr)["status"], "changed");

  // A file removed (or renamed) meanwhile is not made again under its old name, nor taken as
  // unchanged by a check; a write that expects no file makes it.
  fs::remove(file);
  EXPECT_EQ(write("mine 5", changed["stamp"]), (Json{{"status", "gone"}, {"stamp", nullptr}}));
  EXPECT_EQ(run("write_text_file_unless_changed",
                {{"path", file}, {"stamp", changed["stamp"]}})["status"],
            "gone");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(write("mine 5", nullptr)["status"], "written");
  EXPECT_EQ(read_text(file), "mine 5");
}

TEST_F(GuardedWrite, AFolderGoneFromThePathIsAnErrorNotAWrite) {
  fs::create_directories(tmp.path() / "home/vault");
  file = tmp / "home/vault/board.md";
  const Json r = write("mine", nullptr);
  fs::rename(tmp.path() / "home/vault", tmp.path() / "home/away");
  for (const Json& data : {Json("mine 2"), Json(nullptr)}) {
    auto failed = run_fs_command("write_text_file_unless_changed",
                                 {{"path", file}, {"data", data}, {"stamp", r["stamp"]}}, scope);
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->ok());
    EXPECT_NE(failed->error().find("No such file or directory"), std::string::npos)
        << failed->error();
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "home/vault"));
  // Back where it was: the write lands over the file it left with.
  fs::rename(tmp.path() / "home/away", tmp.path() / "home/vault");
  EXPECT_EQ(write("mine 2", r["stamp"])["status"], "written");
  EXPECT_EQ(read_text(file), "mine 2");
}

TEST_F(GuardedWrite, TheCopyHoldsTheOldBytesBeforeTheFileIsWrittenOver) {
  const std::string old("kept \xff bytes\n", 13);
  write_text(file, old);
  const std::string copy = tmp / "home/.trash/board-copy.md";
  fs::create_directories(tmp.path() / "home/.trash");
  const Json r = write("new", stamp(), {{"copyTo", copy}});
  EXPECT_EQ(r["status"], "written");
  EXPECT_EQ(read_text(copy), old);
  EXPECT_EQ(read_text(file), "new");

  // A copy outside the scope refuses the whole write.
  auto refused = run_fs_command(
      "write_text_file_unless_changed",
      {{"path", file}, {"data", "newer"}, {"stamp", r["stamp"]}, {"copyTo", tmp / "outside/x.md"}},
      scope);
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->ok());
  EXPECT_EQ(read_text(file), "new");
}

TEST_F(GuardedWrite, RefusesPathsOutsideTheScopeAndReportsFailedWrites) {
  for (const char* command : {"read_text_file_stamped", "write_text_file_unless_changed"}) {
    auto r = run_fs_command(command, {{"path", tmp / "outside/a.md"}, {"data", "x"}}, scope);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->error(), "forbidden path: " + tmp / "outside/a.md") << command;
  }
  fs::create_directories(tmp.path() / "home/ro");
  fs::permissions(tmp.path() / "home/ro", fs::perms::owner_read | fs::perms::owner_exec);
  auto r =
      run_fs_command("write_text_file_unless_changed",
                     {{"path", tmp / "home/ro/a.md"}, {"data", "x"}, {"stamp", nullptr}}, scope);
  fs::permissions(tmp.path() / "home/ro", fs::perms::owner_all);
  ASSERT_TRUE(r.has_value());
  // Root writes anyway; everyone else gets the reason.
  if (::geteuid() != 0) {
    EXPECT_NE(r->error().find("failed to write file"), std::string::npos);
  }
}

} // namespace
} // namespace tessivo::shell::detail
