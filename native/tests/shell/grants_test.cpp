/*
 * Checks how a plugin call is named, granted and scoped, and how script hashes enter a content
 * security policy. The parser splits a name into group and command, and the grant table looks up
 * that pair, answering with scope entries or a refusal. The policy test stands apart and compares
 * whole strings.
 */
#include "core/csp.h"
#include "core/grants.h"

#include <gtest/gtest.h>

namespace tessivo::shell::detail {
namespace {

TEST(PluginNames, SplitIntoGroupAndCommand) {
  auto n = parse_plugin_name("plugin:fs|read_text_file");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->group, "fs");
  EXPECT_EQ(n->command, "read_text_file");
  // In turn: no prefix, no separator, an empty group, an empty command and a second separator.
  for (const char* bad : {"fs|read", "plugin:fs", "plugin:|x", "plugin:fs|", "plugin:a|b|c"}) {
    EXPECT_FALSE(parse_plugin_name(bad)) << bad;
  }
}

TEST(Grants, ListedCommandsPassWithTheUnionOfTheirScopes) {
  GrantTable table({
      {"fs", {"read_text_file", "write_text_file"}, {{ScopeEntry::Kind::Path, "$HOME/**"}}},
      {"fs", {"write_text_file"}, {{ScopeEntry::Kind::Path, "$DOWNLOAD/**"}}},
      {"store", {"get"}, {}},
  });
  // Only the first fs grant lists read_text_file, so it gets one entry; write_text_file is in both
  // and gets two. A scope belongs to the commands listed with it, not to the whole group.
  auto read = table.check({"fs", "read_text_file"});
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value().size(), 1u);
  auto write = table.check({"fs", "write_text_file"});
  ASSERT_TRUE(write.ok());
  EXPECT_EQ(write.value().size(), 2u);
  EXPECT_TRUE(table.check({"store", "get"}).ok());
}

TEST(Grants, UnlistedCommandsAreRefusedByName) {
  GrantTable table(std::vector<Grant>{{"store", {"get"}, {}}});
  EXPECT_EQ(table.check({"store", "clear"}).error(), "command plugin:store|clear not allowed");
  // get is granted to store, so matching on the command alone would let this through.
  EXPECT_EQ(table.check({"fs", "get"}).error(), "command plugin:fs|get not allowed");
}

TEST(Csp, ScriptHashesJoinTheScriptSourceDirective) {
  EXPECT_EQ(csp_with_script_sources("default-src 'self'; script-src 'self'; img-src data:",
                                    {"'sha256-a'", "'sha256-b'"}),
            "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'; img-src data:");
  // A script-src replaces default-src for scripts and does not add to it, so the new directive has
  // to start with a copy of the default sources.
  EXPECT_EQ(csp_with_script_sources("default-src 'self'", {"'sha256-a'"}),
            "default-src 'self'; script-src 'self' 'sha256-a'");
  // "script-src-elem" is another directive and stays as it is.
  EXPECT_EQ(csp_with_script_sources("script-src-elem 'self'", {}),
            "script-src-elem 'self'; script-src 'self'");
}

} // namespace
} // namespace tessivo::shell::detail
