// The native half of the vault scan: what a board file's summary holds, which files the scan
// lists, and that unchanged files are not read again.
#include "vault/board_scan.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

using tessivo::shell::Json;
using namespace tessivo::vault;
namespace fs = std::filesystem;

std::string board_text(const std::string& kind, const std::string& body, const std::string& data) {
  return "---\ntessivo-kind: " + kind + "\ntessivo-id: board-1-abcde\ntitle: 会議\n---\n" + body +
         "\n```tessivo-data\n" + data + "\n```\n";
}

Json preview_of(const std::string& text) {
  auto s = summarize_board_text(text);
  return s ? (*s)["preview"] : Json(nullptr);
}

TEST(BoardSummary, CountsAndLabelsTheNodesTheHomeViewShows) {
  const std::string nodes =
      R"({"nodes":[)"
      R"({"id":"a","data":{"label":"予算","trigger":null}},)"
      R"({"id":"live","data":{"label":"話し中","isLive":true}},)"
      R"({"id":"s","data":{"label":"付箋","isSticker":true}},)"
      R"({"id":"img","data":{"label":"","imageData":"data:image/png;base64,AA"}},)"
      R"({"id":"t","data":{"label":"","trigger":"anchor"}},)"
      R"({"id":"blank","data":{"label":"","trigger":null}},)"
      R"({"id":"n","data":{"label":7,"trigger":null}},)"
      R"({"data":{"label":"no id"}},)"
      R"({"id":"b","data":{"label":"採用"}},{"id":"c","data":{"label":"価格"}},)"
      R"({"id":"d","data":{"label":"品質"}},{"id":"e","data":{"label":"六つ目"}}]})";
  const Json p = preview_of(board_text("board", "", nodes));
  // Counted: a, t, blank, n, b, c, d, e (live, sticker, image and the node without an id are not).
  EXPECT_EQ(p["nodeCount"], 8);
  EXPECT_EQ(p["labels"], Json::parse(R"(["予算","","採用","価格","品質"])"));
  EXPECT_FALSE(p.contains("minutes"));
}

TEST(BoardSummary, MinutesAndFilesWithoutReadableData) {
  struct Case {
    const char* what;
    std::string text;
    Json preview;
  };
  const std::string long_minutes(3000, 'x');
  const Case cases[] = {
      {"minutes in the data",
       board_text("transcript", "本文", R"({"transcript":{"markdown":"# 議事録\n決定"}})"),
       Json::parse(R"({"nodeCount":0,"labels":[],"minutes":"# 議事録\n決定"})")},
      {"minutes board without its minutes field: the body",
       board_text("transcript", "本文です\n", "{}"),
       Json::parse(R"({"nodeCount":0,"labels":[],"minutes":"本文です\n\n"})")},
      {"broken data: the whole body of a minutes board",
       "---\ntessivo-kind: transcript\ntessivo-id: x\n---\n本文\n```tessivo-data\n{broken\n```\n",
       Json::parse(
           R"({"nodeCount":0,"labels":[],"minutes":"本文\n```tessivo-data\n{broken\n```\n"})")},
      {"broken data on a graph board", board_text("board", "", "[1,2]"),
       Json::parse(R"({"nodeCount":0,"labels":[]})")},
      {"long minutes are cut",
       board_text("transcript", "", R"({"transcript":{"markdown":")" + long_minutes + R"("}})"),
       Json{{"nodeCount", 0}, {"labels", Json::array()}, {"minutes", std::string(400, 'x')}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preview_of(c.text), c.preview) << c.what;
  }
  EXPECT_EQ(summarize_board_text("---\r\ntessivo-kind: board\r\n---\r\n"), std::nullopt);
  EXPECT_EQ(summarize_board_text("# just notes\n"), std::nullopt);
  EXPECT_EQ((*summarize_board_text(board_text("board", "", "{}")))["head"],
            "---\ntessivo-kind: board\ntessivo-id: board-1-abcde\ntitle: 会議\n---\n");
}

class BoardScan : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tessivo-scan-XXXXXX").string();
    root = fs::canonical(mkdtemp(tmpl.data()));
    vault = root / "vault";
    fs::create_directories(vault / "archive" / "deeper");
    fs::create_directories(vault / ".trash");
  }
  void TearDown() override { fs::remove_all(root); }
  void write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  // Everything under the temporary root is in scope.
  ScopedPath in_scope = [this](const std::string& p) -> tessivo::Result<fs::path> {
    const fs::path c = fs::weakly_canonical(p);
    if (c.string().rfind(root.string(), 0) != 0) {
      return tessivo::make_error("forbidden path: " + p);
    }
    return c;
  };
  fs::path root;
  fs::path vault;
};

TEST_F(BoardScan, ListsTheRootAndOneFolderLevelAndSkipsWhatItIsTold) {
  const std::string board =
      board_text("board", "", R"({"nodes":[{"id":"a","data":{"label":"予算"}}]})");
  write(vault / "a.md", board);
  write(vault / "archive" / "b.md", board);
  write(vault / "archive" / "deeper" / "c.md", board);
  write(vault / ".trash" / "d.md", board);
  write(vault / "notes.md", "# not a board\n");
  write(vault / "e.txt", board);
  BoardScanCache cache;
  auto files = scan_board_files(vault.string(), {".trash"}, in_scope, cache);
  ASSERT_TRUE(files) << files.error();
  std::map<std::string, Json> listed;
  for (const Json& f : files.value()) {
    listed[f["folder"].get<std::string>() + "/" + f["name"].get<std::string>()] = f["preview"];
  }
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed["/a.md"]["labels"], Json::parse(R"(["予算"])"));
  EXPECT_EQ(listed["archive/b.md"]["labels"], Json::parse(R"(["予算"])"));
  EXPECT_TRUE(listed["/notes.md"].is_null());

  EXPECT_FALSE(scan_board_files("/etc", {}, in_scope, cache));
  auto missing = scan_board_files((root / "none").string(), {}, in_scope, cache);
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing.value().empty());
}

TEST_F(BoardScan, AFileOutsideTheScopeIsLeftOut) {
  write(root / "outside.md", board_text("board", "", "{}"));
  fs::create_directories(root / "elsewhere");
  write(root / "elsewhere" / "x.md", board_text("board", "", "{}"));
  const fs::path narrow = vault;
  ScopedPath vault_only = [&](const std::string& p) -> tessivo::Result<fs::path> {
    const fs::path c = fs::weakly_canonical(p);
    if (c.string().rfind(narrow.string(), 0) != 0) {
      return tessivo::make_error("forbidden path: " + p);
    }
    return c;
  };
  fs::create_symlink(root / "outside.md", vault / "link.md");
  BoardScanCache cache;
  auto files = scan_board_files(vault.string(), {}, vault_only, cache);
  ASSERT_TRUE(files);
  ASSERT_EQ(files.value().size(), 1u);
  EXPECT_EQ(files.value()[0]["name"], "link.md");
  EXPECT_TRUE(files.value()[0]["head"].is_null());
}

TEST_F(BoardScan, AnUnchangedFileIsNotReadAgainAndAChangedOneIs) {
  const fs::path file = vault / "a.md";
  write(file, board_text("board", "", R"({"nodes":[{"id":"a","data":{"label":"一"}}]})"));
  BoardScanCache cache;
  ASSERT_TRUE(scan_board_files(vault.string(), {}, in_scope, cache));
  const auto stamp = fs::last_write_time(file);

  // Same size and time: the cached summary stands, although the bytes differ.
  write(file, board_text("board", "", R"({"nodes":[{"id":"a","data":{"label":"二"}}]})"));
  fs::last_write_time(file, stamp);
  auto again = scan_board_files(vault.string(), {}, in_scope, cache);
  EXPECT_EQ(again.value()[0]["preview"]["labels"][0], "一");

  fs::last_write_time(file, stamp + std::chrono::seconds(1));
  auto changed = scan_board_files(vault.string(), {}, in_scope, cache);
  EXPECT_EQ(changed.value()[0]["preview"]["labels"][0], "二");

  fs::remove(file);
  ASSERT_TRUE(scan_board_files(vault.string(), {}, in_scope, cache));
  EXPECT_TRUE(cache.entries.empty()) << "a removed file is forgotten";
}

} // namespace
