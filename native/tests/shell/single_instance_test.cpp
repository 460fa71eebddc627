/*
 * Covers the two means of keeping one instance per data folder: an application id for the bus and
 * a lock file. instance_bus_id gives the bare id for the usual folder under the given home and a
 * derived one for other folders. lock_data_folder makes the folder if needed and answers in three
 * ways: a held descriptor, an empty optional if the folder is already locked, or an error.
 */
#include "core/single_instance.h"
#include "shell/temp_dir.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

namespace tessivo::shell::detail {
namespace {

using testing::TempDir;
using testing::write_text;

TEST(SingleInstance, OnlyTheAccountsOwnFolderTakesTheBareApplicationId) {
  TempDir home;
  const std::string own = home / ".local/share/com.tessivo.app";
  std::filesystem::create_directories(own);
  std::filesystem::create_directory_symlink(own, home / "link");
  const std::string other = home / "elsewhere/com.tessivo.app";

  EXPECT_EQ(instance_bus_id("com.tessivo.app", own, home.path().string()), "com.tessivo.app");
  // A link and a trailing slash name the same folder, so the paths cannot be compared as plain
  // text.
  EXPECT_EQ(instance_bus_id("com.tessivo.app", home / "link", home.path().string()),
            "com.tessivo.app");
  EXPECT_EQ(instance_bus_id("com.tessivo.app", own + "/", home.path().string()), "com.tessivo.app");

  const std::string derived = instance_bus_id("com.tessivo.app", other, home.path().string());
  // Part of a bus name may not begin with a digit; the word in front rules that out whatever the
  // derived characters are.
  EXPECT_TRUE(derived.starts_with("com.tessivo.app.Folder")) << derived;
  EXPECT_EQ(derived.size(), std::string("com.tessivo.app.Folder").size() + 16);
  EXPECT_TRUE(g_application_id_is_valid(derived.c_str())) << derived;
  // Two instances on one folder find each other only if both derive the same id, and different
  // folders must not meet under one.
  EXPECT_EQ(derived, instance_bus_id("com.tessivo.app", other, home.path().string()));
  EXPECT_NE(derived, instance_bus_id("com.tessivo.app", home / "third", home.path().string()));
  // Another account's home gives the same folder another name.
  EXPECT_NE(instance_bus_id("com.tessivo.app", own, home / "elsewhere"), "com.tessivo.app");
}

TEST(SingleInstance, AFolderIsLockedByOneHolderAtATime) {
  TempDir root;
  const std::string folder = root / "data/com.tessivo.app";
  auto first = lock_data_folder(folder, "tessivo");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first.value().has_value());
  EXPECT_TRUE(std::filesystem::exists(folder + "/tessivo.lock"));
  // Programs Tessivo starts must not keep the folder locked.
  EXPECT_TRUE(fcntl(first.value()->get(), F_GETFD) & FD_CLOEXEC);

  auto second = lock_data_folder(folder, "tessivo");
  ASSERT_TRUE(second.ok()) << second.error();
  // A folder in use is a normal answer, not an error. The second try comes from the same process,
  // so a lock owned by the process as a whole would not refuse it.
  EXPECT_FALSE(second.value().has_value());
  auto other = lock_data_folder(root / "other", "tessivo");
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE(other.value().has_value());

  // Releasing the descriptor frees the folder, so the next try succeeds.
  first.value()->reset();
  auto again = lock_data_folder(folder, "tessivo");
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again.value().has_value());
}

TEST(SingleInstance, AFolderThatCannotBeMadeIsAnError) {
  TempDir root;
  // A plain file in place of the parent folder makes the creation fail for any user, even one whom
  // permissions would not stop.
  write_text(root.path() / "file", "x");
  auto lock = lock_data_folder(root / "file/com.tessivo.app", "tessivo");
  ASSERT_FALSE(lock.ok());
  EXPECT_NE(lock.error().find("cannot create the data folder"), std::string::npos);
}

} // namespace
} // namespace tessivo::shell::detail
