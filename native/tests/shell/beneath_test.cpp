/*
 * Resolves paths with locate_beneath against a temporary tree whose links lead inside, outside, to
 * nothing and round in a loop, and checks where each one ends. The fixture builds the tree and
 * then opens its root, and the tests go through locate, or through read, which also opens and
 * reads what was located. One test uses links that stay put; the other has a second thread
 * exchanging a directory and a link during reads and writes. Both run once for each Descend value
 * in the suite's parameters.
 */
#include "core/atomic_file.h"
#include "core/beneath.h"
#include "temp_dir.h"

#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>

namespace tessivo::shell::detail {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

struct Beneath : ::testing::TestWithParam<Descend> {
  TempDir tmp;
  fs::path root;
  UniqueFd root_fd;
  void SetUp() override {
    root = tmp.path() / "home";
    fs::create_directories(root / "vault/sub");
    fs::create_directories(tmp.path() / "outside");
    write_text(root / "vault/a.md", "inside");
    write_text(tmp.path() / "outside/a.md", "outside");
    fs::create_symlink("vault", root / "rel-link");                // relative, inside
    fs::create_symlink(root / "vault/a.md", root / "abs-link");    // absolute, inside
    fs::create_symlink(tmp.path() / "outside", root / "out-link"); // absolute, outside
    fs::create_symlink("../../outside", root / "vault/up-link");   // relative, outside
    fs::create_symlink(tmp.path() / "outside/new", root / "dangling");
    fs::create_symlink("loop-b", root / "loop-a");
    fs::create_symlink("loop-a", root / "loop-b");
    // O_PATH gives a descriptor that only marks the directory as a starting point for lookups; it
    // can't be read through. The tree has to exist by now, or open would fail.
    root_fd.reset(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  // The predicate accepts every path, so a refusal seen in these tests never comes from it.
  Result<Located> locate(const fs::path& p, Resolve mode = Resolve::Target) {
    return locate_beneath(
        root_fd.get(), root, p, mode, [](const fs::path&) { return true; }, GetParam());
  }
  // Gives the content or a marker for the step that failed. A failed Result and a located error
  // both count as "<refused>", and no marker equals a file's content, so tests can compare plain
  // strings.
  std::string read(const fs::path& p) {
    auto at = locate(p);
    if (!at || at.value().error != 0) {
      return "<refused>";
    }
    UniqueFd fd = open_located(at.value(), O_RDONLY);
    if (!fd) {
      return "<unopened>";
    }
    auto bytes = read_whole_fd(fd.get(), p);
    return bytes ? bytes.value() : "<unread>";
  }
};

TEST_P(Beneath, LinksAreFollowedOnlyWhileTheyStayInside) {
  struct Case {
    const char* rel;
    const char* found; // the link-free path, or nullptr when refused
  } cases[] = {
      {"vault/a.md", "vault/a.md"}, {"rel-link/a.md", "vault/a.md"},
      {"abs-link", "vault/a.md"},   {"vault/sub/new.md", "vault/sub/new.md"},
      {"out-link/a.md", nullptr},   {"vault/up-link/a.md", nullptr},
      {"dangling", nullptr},        {"", ""},
  };
  for (const auto& c : cases) {
    // An empty rel means the root itself. Joining it would give "home/" with a trailing slash,
    // which is a different path from "home".
    auto at = locate(c.rel[0] ? root / c.rel : root);
    ASSERT_EQ(at.ok(), c.found != nullptr) << c.rel;
    if (at) {
      EXPECT_EQ(at.value().error, 0) << c.rel;
      EXPECT_EQ(at.value().path, c.found[0] ? root / c.found : root) << c.rel;
    }
  }
  EXPECT_EQ(read(root / "rel-link/a.md"), "inside");
  EXPECT_EQ(read(root / "out-link/a.md"), "<refused>");
  // Here the Result is ok and the errno travels inside the value. A missing folder is ENOENT,
  // while vault/sub/new.md above, missing only its last part, is located with error 0.
  EXPECT_EQ(locate(root / "loop-a").value().error, ELOOP);
  EXPECT_EQ(locate(root / "none/a.md").value().error, ENOENT);
  EXPECT_EQ(locate(root / "vault/a.md/x").value().error, ENOTDIR);
  // The entry itself: a link to outside is named, not followed.
  auto link = locate(root / "out-link", Resolve::Location);
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link.value().name, "out-link");
}

// A local process swaps the folder for a link to outside, over and over, while files in it are
// read and written: every read gives the inside content or fails, and nothing outside changes.
TEST_P(Beneath, AFolderSwappedForALinkWhileInUseNeverLeadsOutside) {
  const auto outside = tmp.path() / "outside";
  fs::create_directories(root / "d");
  write_text(root / "d/a.md", "inside");
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    const auto d = root / "d";
    const auto link = root / "d.link";
    fs::create_symlink(outside, link);
    // RENAME_EXCHANGE swaps two names in one step, so "d" exists at every moment: a link after the
    // first call, the directory again after the second. One round counts as one swap.
    while (!stop) {
      ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, d.c_str(), RENAME_EXCHANGE);
      ::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      ++swaps;
    }
  });
  int inside_reads = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string got = read(root / "d/a.md");
    ASSERT_NE(got, "outside") << "read " << i;
    // Adds 1 only for a full read; a read that lost the race gives a marker and adds nothing.
    inside_reads += got == "inside";
    auto at = locate(root / "d/a.md");
    if (at && at.value().error == 0) {
      (void)write_file_atomic_at(at.value().dir.get(), at.value().name, root / "d/a.md", "inside");
    }
  }
  stop = true;
  swapper.join();
  // Without enough swaps and at least one good read, the loop could pass having tested nothing.
  EXPECT_GT(swaps.load(), 100);
  EXPECT_GT(inside_reads, 0);
  EXPECT_EQ(read_text(outside / "a.md"), "outside");
  // The folder began with a.md alone, so a temporary or new file left there by a write would make
  // this 2.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(outside)) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

std::string descent_name(const ::testing::TestParamInfo<Descend>& p) {
  return p.param == Descend::Auto ? "Openat2" : "Walk";
}

INSTANTIATE_TEST_SUITE_P(BothDescents, Beneath, ::testing::Values(Descend::Auto, Descend::Walk),
                         descent_name);

} // namespace
} // namespace tessivo::shell::detail
