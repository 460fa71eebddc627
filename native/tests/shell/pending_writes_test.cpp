/*
 * Tests how board texts handed over by a page are held and later landed on disk. offer holds a
 * text under its change number, settle drops it once the page has written that change or a later
 * one, and take empties the store. Landing compares the file with the stamp the page last saw,
 * then overwrites it, writes a conflict copy beside it, or does nothing if the file is gone. The
 * first tests drive the store alone, the Landing ners use real files.
 */
#include "plugins/fs_guarded.h"
#include "plugins/pending_writes.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tessivo::shell::detail {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

// One step the page takes: a hand-over (`offer`) or its own write landing (`settle`).
struct Step {
  bool offer;
  // The page's change number; within one board a higher one is newer.
  std::uint64_t seq;
};

struct OrderCase {
  const char* name;
  std::vector<Step> steps;
  // The number take should give back, or nothing if the store should be empty.
  std::optional<std::uint64_t> held;
};

TEST(PendingWrites, HoldsOnlyTheNewestTextNotYetWrittenByThePage) {
  const std::vector<OrderCase> cases = {
      {"a newer hand-over replaces the held one", {{true, 2}, {true, 3}}, 3},
      {"a hand-over built earlier and arriving late is dropped", {{true, 3}, {true, 2}}, 3},
      {"the page's write of it settles it", {{true, 4}, {false, 4}}, std::nullopt},
      {"a write of an older state leaves it held", {{true, 5}, {false, 4}}, 5},
      {"a hand-over no newer than a landed write is dropped",
       {{false, 6}, {true, 6}},
       std::nullopt},
      {"a hand-over newer than a landed write is held", {{false, 6}, {true, 7}}, 7},
  };
  for (const auto& c : cases) {
    PendingWrites pending;
    for (const Step& s : c.steps) {
      if (s.offer) {
        // The text carries its number, so the check below sees whether number and text were
        // replaced together.
        pending.offer({"board-1", s.seq, "/v/a.md", "text " + std::to_string(s.seq), "", false});
      } else {
        // This counts even when nothing is held: after a settle of 6, an offer of 6 is dropped and
        // one of 7 is kept.
        pending.settle("board-1", s.seq);
      }
    }
    const auto held = pending.take();
    ASSERT_EQ(held.size(), c.held ? 1U : 0U) << c.name;
    if (c.held) {
      EXPECT_EQ(held[0].seq, *c.held) << c.name;
      EXPECT_EQ(held[0].text, "text " + std::to_string(*c.held)) << c.name;
    }
  }
}

TEST(PendingWrites, KeepsOneTextPerBoard) {
  PendingWrites pending;
  pending.offer({"board-a", 3, "/v/a.md", "a", "", false});
  pending.offer({"board-b", 1, "/v/b.md", "b", "", false});
  // 9 is above the numbers of both boards, yet only board-a is settled, because numbers are
  // compared within a board.
  pending.settle("board-a", 9);
  const auto held = pending.take();
  ASSERT_EQ(held.size(), 1U);
  EXPECT_EQ(held[0].board, "board-b");
  // The first take emptied the store, so a text is not landed twice.
  EXPECT_TRUE(pending.take().empty());
}

TEST(PendingWrites, ANewPageCountsItsChangesAfresh) {
  PendingWrites pending;
  pending.settle("board-1", 500);
  // Without this the remembered 500 would drop change 1 of the new page as already written.
  pending.forget_page();
  pending.offer({"board-1", 1, "/v/a.md", "new page", "", false});
  ASSERT_EQ(pending.take().size(), 1U);
}

const std::string k_ours = "---\ntessivo-kind: board\ntessivo-id: board-1-aaaaa\ntitle: 定例\n---\n"
                           "\n\n\n```tessivo-data\n{\"nodes\":[\"new\"]}\n```\n";

struct Landing : ::testing::Test {
  TempDir tmp;
  ScopeChecker scope{{}, {}};
  std::string file;
  PendingWrites pending;
  void SetUp() override {
    fs::create_directories(tmp.path() / "home/vault");
    KnownDirs dirs;
    dirs.home = tmp / "home";
    scope = ScopeChecker({{ScopeEntry::Kind::Path, "$HOME/**"}}, dirs);
    file = tmp / "home/vault/定例.md";
    write_text(file, "old board\n");
  }
  // Gives the stamp of the file as it is now. Whether a test calls this before or after an edit
  // decides which state the page is taken to have seen.
  std::string stamp() { return read_text_file_stamped({{"path", file}}, scope).value()["stamp"]; }
  // Lists what lies in the vault beside the board, so both a conflict copy and a leftover
  // temporary file are found.
  std::vector<fs::path> others() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(tmp.path() / "home/vault")) {
      if (e.path() != file) {
        out.push_back(e.path());
      }
    }
    return out;
  }
  void land() { land_pending_writes(pending, scope, 1'766'000'000'000); }
};

TEST_F(Landing, WritesOverTheFileAsThePageLastSawIt) {
  pending.offer({"board-1", 1, file, k_ours, stamp(), false});
  land();
  EXPECT_EQ(read_text(file), k_ours);
  EXPECT_TRUE(others().empty());
}

TEST_F(Landing, WritesOverTheFileThePagesOwnLaterWriteLeft) {
  // Handed over before the page's write of an older state was answered.
  pending.offer({"board-1", 2, file, k_ours, stamp(), false});
  write_text(file, "the page's write of change 1\n");
  // The text was handed over with the stamp of "old board", which no longer fits. Noting the
  // page's own write with its new stamp makes that the state to compare with, so the change is not
  // taken for another program's.
  pending.note_answer(file, stamp(), true);
  land();
  EXPECT_EQ(read_text(file), k_ours);
}

TEST_F(Landing, LeavesAFileAnotherProgramChangedAndWritesTheBoardBesideIt) {
  // In the first round the file changes after its stamp was taken. In the second the stamp still
  // fits, and the flag alone must keep the file from being overwritten.
  for (const bool keeps_others_text : {false, true}) {
    SCOPED_TRACE(keeps_others_text ? "the file held another program's text" : "changed since");
    write_text(file, "old board\n");
    pending.offer({"board-1", 1, file, k_ours, stamp(), keeps_others_text});
    if (!keeps_others_text) {
      write_text(file, "another program's edit\n");
    }
    const std::string before = read_text(file);
    land();
    EXPECT_EQ(read_text(file), before);
    const auto beside = others();
    ASSERT_EQ(beside.size(), 1U);
    EXPECT_NE(beside[0].filename().string().find("定例 (conflict "), std::string::npos);
    const std::string copy = read_text(beside[0]);
    EXPECT_EQ(copy.find("board-1-aaaaa"), std::string::npos) << "the copy is a board of its own";
    EXPECT_NE(copy.find("{\"nodes\":[\"new\"]}"), std::string::npos);
    // The next round again expects exactly one file beside the board.
    fs::remove(beside[0]);
  }
}

TEST_F(Landing, DoesNotBringBackAFileDeletedOutside) {
  pending.offer({"board-1", 1, file, k_ours, stamp(), false});
  // A stamp that no longer fits would lead to a conflict copy, but a missing file leads to no
  // write at all.
  fs::remove(file);
  land();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(others().empty());
}

} // namespace
} // namespace tessivo::shell::detail
