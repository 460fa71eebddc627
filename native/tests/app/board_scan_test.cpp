// The native half of the vault scan: what a board file's summary holds, which files the scan
// lists, and that unchanged files are not read again.
#include "core/scope.h"
#include "vault/board_scan.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

using tessivo::shell::Json;
using namespace tessivo::vault;
using tessivo::shell::detail::glob_escape;
using tessivo::shell::detail::open_in_scope;
using tessivo::shell::detail::ScopeChecker;
namespace fs = std::filesystem;

// Builds a board file: front matter, body, then the fenced data block. A newline is added after
// the body, which matters to the cases that expect the body back as minutes.
std::string board_text(const std::string& kind, const std::string& body, const std::string& data) {
  return "---\ntessivo-kind: " + kind + "\ntessivo-id: board-1-abcde\ntitle: 会議\n---\n" + body +
         "\n```tessivo-data\n" + data + "\n```\n";
}

// Null stands for text that is not recognised as a board, so callers can compare without
// unwrapping an optional.
Json preview_of(const std::string& text) {
  auto s = summarize_board_text(text);
  return s ? (*s)["preview"] : Json(nullptr);
}

// Each node stands for one rule: live, sticker, image and id-less nodes are left out, and the
// others test which labels are shown.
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
  // Labels stop at five although the count goes on to eight, so "六つ目" is missing. The empty entry
  // is t, which has a trigger but no text; blank and n have neither a text label nor a trigger and
  // add nothing.
  EXPECT_EQ(p["labels"], Json::parse(R"(["予算","","採用","価格","品質"])"));
  EXPECT_FALSE(p.contains("minutes"));
}

// Covers where the minutes come from: the data's markdown first, and the body when that field is
// absent or the data cannot be read. Graph boards have no minutes in either case.
TEST(BoardSummary, MinutesAndFilesWithoutReadableData) {
  struct Case {
    const char* what;
    std::string text;
    Json preview;
  };
  const std::string long_minutes(3000, 'x');
  // In the second case the body "本文です\n" comes back with two newlines, the second being the one
  // board_text adds before the fence. With broken data the fence itself becomes part of the body.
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
    // The case's description is printed on failure, since the line number is the same for all
    // cases.
    EXPECT_EQ(preview_of(c.text), c.preview) << c.what;
  }
  // Neither front matter with CRLF line ends nor plain notes give a summary.
  EXPECT_EQ(summarize_board_text("---\r\ntessivo-kind: board\r\n---\r\n"), std::nullopt);
  EXPECT_EQ(summarize_board_text("# just notes\n"), std::nullopt);
  // The head is the front matter with both its "---" lines, without body or data.
  EXPECT_EQ((*summarize_board_text(board_text("board", "", "{}")))["head"],
            "---\ntessivo-kind: board\ntessivo-id: board-1-abcde\ntitle: 会議\n---\n");
}

// Pins down how odd but parseable JSON is read: where a key is repeated the last value holds, at
// the top level as well as inside a node, and only the top-level nodes list counts.
TEST(BoardSummary, ReadsTheDataAsTheJsonLibraryHoldsIt) {
  struct Case {
    const char* what;
    std::string kind;
    std::string data;
    Json preview;
  };
  // In the case of labels that are not text, a has a trigger, so it shows an empty label; b has
  // the trigger 0, so it is counted without one; c is left out because even an empty list counts
  // as isLive. Minutes that are present but not text give no minutes at all, unlike an absent
  // field, which falls back to the body.
  const Case cases[] = {
      {"a key given twice: the last holds", "board",
       R"({"nodes":[{"id":"a","data":{"label":"予算"}}],)"
       R"("nodes":[{"id":"b","data":{"label":"採用"}},{"id":"c","data":{"label":"価格"}}]})",
       Json::parse(R"({"nodeCount":2,"labels":["採用","価格"]})")},
      {"the last nodes are not a list", "board",
       R"({"nodes":[{"id":"a","data":{"label":"x"}}],"nodes":{}})",
       Json::parse(R"({"nodeCount":0,"labels":[]})")},
      {"a node's data given twice, the last not an object; a label given twice", "board",
       R"({"nodes":[{"id":"a","data":{"label":"x"},"data":null},)"
       R"({"id":"b","data":{"label":"y","label":""}}]})",
       Json::parse(R"({"nodeCount":1,"labels":[]})")},
      {"look-alikes deeper down, ids that are not text, escaped labels", "board",
       R"({"meta":{"nodes":[{"id":"z","data":{}}]},"nodes":[)"
       R"({"id":"a","data":{"extra":{"nodes":[{"id":"q","data":{}}]},"label":"\u4e88\u7b97"}},)"
       R"({"id":["x"],"data":{}},[{"id":"in a list","data":{}}],7]})",
       Json::parse(R"({"nodeCount":1,"labels":["予算"]})")},
      {"labels that are not text", "board",
       R"({"nodes":[{"id":"a","data":{"label":{"t":1},"trigger":"anchor"}},)"
       R"({"id":"b","data":{"label":0,"trigger":0}},{"id":"c","data":{"isLive":[]}}]})",
       Json::parse(R"({"nodeCount":2,"labels":[""]})")},
      {"minutes given twice", "transcript",
       R"({"transcript":{"markdown":"古い"},"transcript":{"markdown":"新しい"}})",
       Json::parse(R"({"nodeCount":0,"labels":[],"minutes":"新しい"})")},
      {"minutes that are not text", "transcript", R"({"transcript":{"markdown":"x","markdown":1}})",
       Json::parse(R"({"nodeCount":0,"labels":[]})")},
      {"an object with more after it is broken", "transcript",
       R"({"transcript":{"markdown":"m"}} 1)",
       Json{{"nodeCount", 0},
            {"labels", Json::array()},
            {"minutes", "本文\n```tessivo-data\n{\"transcript\":{\"markdown\":\"m\"}} 1\n```\n"}}},
  };
  for (const auto& c : cases) {
    // Each case has the body "本文", yet only the last one shows it, because its data is the only
    // one that cannot be read.
    EXPECT_EQ(preview_of(board_text(c.kind, "本文", c.data)), c.preview) << c.what;
  }
}

// Gives each test a fresh temporary folder with a vault inside it and an opener whose scope is
// that whole folder. Tests that need a narrower scope build their own with scoped().
class BoardScan : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tessivo-scan-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so it needs a writable string. canonical then
    // resolves links in the temporary folder's own path, so root is already in resolved form.
    root = fs::canonical(mkdtemp(tmpl.data()));
    vault = root / "vault";
    fs::create_directories(vault / "archive" / "deeper");
    fs::create_directories(vault / ".trash");
    // Everything under the temporary root is in scope.
    in_scope = scoped(root);
  }
  void TearDown() override { fs::remove_all(root); }
  void write(const fs::path& p, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the next call looks at its size or time.
    std::ofstream(p, std::ios::binary) << text;
  }
  // The file plugin's own resolution beneath the folders `allowed` and everything in them.
  static ScopedOpen scoped(const fs::path& allowed) {
    ScopeChecker checker(
        {{tessivo::shell::ScopeEntry::Kind::Path, glob_escape(allowed.string()) + "/**"}}, {});
    // The checker is captured by copy because the returned function outlives this call.
    return [checker](const std::string& p, int flags) { return open_in_scope(checker, p, flags); };
  }
  fs::path root;
  ScopedOpen in_scope;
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
  // A blocking open of a pipe for reading waits for a writer, and here none ever comes.
  ASSERT_EQ(::mkfifo((vault / "pipe.md").c_str(), 0600), 0); // must not hold the scan
  BoardScanCache cache;
  auto files = scan_board_files(vault.string(), {".trash"}, in_scope, cache);
  ASSERT_TRUE(files) << files.error();
  std::map<std::string, Json> listed;
  for (const Json& f : files.value()) {
    // Files in the vault's root have an empty folder, so their keys begin with a slash, as in
    // "/a.md".
    listed[f["folder"].get<std::string>() + "/" + f["name"].get<std::string>()] = f["preview"];
  }
  // The four are a.md, archive/b.md, notes.md and pipe.md. Left out are c.md, which lies two
  // folders down, d.md in the skipped .trash, and e.txt for its extension.
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_TRUE(listed["/pipe.md"].is_null());
  EXPECT_EQ(listed["/a.md"]["labels"], Json::parse(R"(["予算"])"));
  EXPECT_EQ(listed["archive/b.md"]["labels"], Json::parse(R"(["予算"])"));
  // A Markdown file that is not a board is still listed, only without a preview.
  EXPECT_TRUE(listed["/notes.md"].is_null());

  // A folder outside the scope is an error, whereas a missing folder inside it, tested next, is an
  // empty list.
  EXPECT_FALSE(scan_board_files("/etc", {}, in_scope, cache));
  auto missing = scan_board_files((root / "none").string(), {}, in_scope, cache);
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing.value().empty());
  // A file where the vault should be is not an empty vault.
  write(root / "plain", "not a folder");
  auto file = scan_board_files((root / "plain").string(), {}, in_scope, cache);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(),
            "failed to read directory " + (root / "plain").string() + ": Not a directory");
}

TEST_F(BoardScan, AFileOutsideTheScopeIsLeftOut) {
  write(root / "outside.md", board_text("board", "", "{}"));
  fs::create_directories(root / "elsewhere");
  write(root / "elsewhere" / "x.md", board_text("board", "", "{}"));
  // Narrower than the fixture's scope: only the vault is allowed, so its sibling outside.md is
  // not.
  const ScopedOpen vault_only = scoped(vault);
  fs::create_symlink(root / "outside.md", vault / "link.md");
  BoardScanCache cache;
  auto files = scan_board_files(vault.string(), {}, vault_only, cache);
  ASSERT_TRUE(files);
  ASSERT_EQ(files.value().size(), 1u);
  // The link's own name lies in the vault, so it is listed, but its target is out of scope and
  // nothing of its content appears.
  EXPECT_EQ(files.value()[0]["name"], "link.md");
  EXPECT_TRUE(files.value()[0]["head"].is_null());
}

TEST_F(BoardScan, AnUnchangedFileIsNotReadAgainAndAChangedOneIs) {
  const fs::path file = vault / "a.md";
  write(file, board_text("board", "", R"({"nodes":[{"id":"a","data":{"label":"一"}}]})"));
  BoardScanCache cache;
  ASSERT_TRUE(scan_board_files(vault.string(), {}, in_scope, cache));
  // Taken after the first scan, so it is the time the cache has seen for this file.
  const auto stamp = fs::last_write_time(file);

  // Same size and time: the cached summary stands, although the bytes differ.
  write(file, board_text("board", "", R"({"nodes":[{"id":"a","data":{"label":"二"}}]})"));
  // Writing moved the time forward; putting it back leaves only the bytes different. "一" and "二"
  // take three bytes each, so the size is equal as well.
  fs::last_write_time(file, stamp);
  auto again = scan_board_files(vault.string(), {}, in_scope, cache);
  EXPECT_EQ(again.value()[0]["preview"]["labels"][0], "一");

  // The bytes stay as they are and only the time moves, which shows that a new time alone makes
  // the scan read the file again.
  fs::last_write_time(file, stamp + std::chrono::seconds(1));
  auto changed = scan_board_files(vault.string(), {}, in_scope, cache);
  EXPECT_EQ(changed.value()[0]["preview"]["labels"][0], "二");

  fs::remove(file);
  // The scan after the removal is what drops the entry; deleting the file does not touch the
  // cache.
  ASSERT_TRUE(scan_board_files(vault.string(), {}, in_scope, cache));
  EXPECT_TRUE(cache.entries.empty()) << "a removed file is forgotten";
}

// A vault big enough to be scanned on several threads: each entry still carries its own file's
// summary, in listing order, and a second scan takes every summary from the cache.
TEST_F(BoardScan, ManyFilesKeepTheirOwnSummariesInListingOrder) {
  constexpr int k_files = 300;
  for (int i = 0; i < k_files; ++i) {
    // The number appears in both the file name and the label, so a summary attached to the wrong
    // file shows up as a mismatch.
    write(vault / ("b" + std::to_string(i) + ".md"),
          board_text("board", "",
                     R"({"nodes":[{"id":"a","data":{"label":"L)" + std::to_string(i) + R"("}}]})"));
  }
  BoardScanCache cache;
  auto first = scan_board_files(vault.string(), {}, in_scope, cache);
  ASSERT_TRUE(first);
  ASSERT_EQ(first.value().size(), static_cast<size_t>(k_files));
  std::vector<std::string> names;
  for (const Json& f : first.value()) {
    const std::string name = f["name"].get<std::string>();
    names.push_back(name);
    // For "b12.md" this takes 6 - 4 = 2 characters from index 1, giving "12" and the expected
    // label "L12".
    EXPECT_EQ(f["preview"]["labels"][0], "L" + name.substr(1, name.size() - 4)) << name;
  }
  EXPECT_EQ(cache.entries.size(), static_cast<size_t>(k_files));

  // Same size and time, other bytes: the cached summaries stand.
  for (int i = 0; i < k_files; ++i) {
    const fs::path file = vault / ("b" + std::to_string(i) + ".md");
    const auto stamp = fs::last_write_time(file);
    // Only L becomes X, so each file keeps its length, and the time is restored below.
    write(file,
          board_text("board", "",
                     R"({"nodes":[{"id":"a","data":{"label":"X)" + std::to_string(i) + R"("}}]})"));
    fs::last_write_time(file, stamp);
  }
  auto again = scan_board_files(vault.string(), {}, in_scope, cache);
  ASSERT_TRUE(again);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(again.value()[i]["name"], names[i]);
    // Comparing with the first scan expects the old L labels; an X would mean that a file had been
    // read again.
    EXPECT_EQ(again.value()[i]["preview"]["labels"][0], first.value()[i]["preview"]["labels"][0]);
  }
}

// Another process swaps the vault for a link to a folder outside the scope, over and over, while
// the scan runs: no scan ever shows what the outside files hold, cached or read afresh.
TEST_F(BoardScan, AVaultSwappedForALinkToOutsideNeverShowsOutsideFiles) {
  std::string tmpl = (fs::temp_directory_path() / "tessivo-outside-XXXXXX").string();
  // A second temporary folder, beside root and not under it, so the fixture's scope does not cover
  // it. TearDown does not remove it either; the test does so itself.
  const fs::path outside = fs::canonical(mkdtemp(tmpl.data()));
  fs::create_directories(outside / "archive");
  // The label tells which side a file came from: "内" for the vault, "外" for outside. Both take
  // three bytes, so files of the same name have equal sizes.
  const auto board = [](const char* label) {
    return board_text("board", "",
                      std::string(R"({"nodes":[{"id":"a","data":{"label":")") + label + R"("}}]})");
  };
  write(vault / "a.md", board("内"));
  write(vault / "archive" / "b.md", board("内"));
  write(outside / "a.md", board("外"));
  write(outside / "archive" / "b.md", board("外"));
  // Exists only outside, so its name can be listed only through the link.
  write(outside / "c.md", board("外"));

  // Shared between the test and the swapper thread, hence atomic.
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    const fs::path link = root / "vault.link";
    fs::create_symlink(outside, link);
    // Each round exchanges the two names and then exchanges them back. An exchange is atomic, so
    // the vault's name is at no moment missing: a scan meets either the real folder or the link.
    while (!stop) {
      ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, vault.c_str(), RENAME_EXCHANGE);
      ::renameat2(AT_FDCWD, vault.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      ++swaps;
    }
  });
  // One cache serves all scans, so a summary wrongly stored during a swap would also be caught in
  // a later scan.
  BoardScanCache cache;
  int inside_reads = 0;
  std::string fault; // the first scan that went wrong; the swapper is joined before failing
  // Many scans are needed because the outcome depends on where in a scan a swap falls. The loop
  // ends at the first fault.
  for (int i = 0; i < 1500 && fault.empty(); ++i) {
    auto files = scan_board_files(vault.string(), {}, in_scope, cache);
    if (!files) {
      // Caught while the vault was the link: refused as a whole, or not listable as a folder.
      if (files.error().rfind("forbidden path: ", 0) != 0 &&
          files.error().rfind("failed to read directory ", 0) != 0) {
        fault = "scan " + std::to_string(i) + ": " + files.error();
      }
      // Being refused is an allowed outcome, so the scan only counts as showing nothing.
      continue;
    }
    for (const Json& f : files.value()) {
      // The conditional yields a temporary, which the const reference keeps alive for this pass. A
      // file without a preview gets an empty list and matches neither label.
      const Json& labels = f["preview"].is_null() ? Json::array() : f["preview"]["labels"];
      if (labels == Json::parse(R"(["外"])")) {
        fault = "scan " + std::to_string(i) + " showed outside " + f["name"].dump();
      }
      // The comparison adds 1 when the vault's own label was seen.
      inside_reads += labels == Json::parse(R"(["内"])");
    }
  }
  // The flag has to be set before the join, or the swapper would loop for ever.
  stop = true;
  swapper.join();
  fs::remove_all(outside);
  EXPECT_EQ(fault, "");
  // These two checks keep the test from passing emptily: the swapper must have run many rounds,
  // and some scans must have read the real vault.
  EXPECT_GT(swaps.load(), 100);
  EXPECT_GT(inside_reads, 0);
}

} // namespace
