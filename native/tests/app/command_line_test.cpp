/*
 * Runs parse_command_line over a table of argument lists and compares the action, exit status and
 * text it returns. A known flag is answered only when it stands alone; paired with another
 * argument it is refused with status 2.
 */
#include "startup/command_line.h"

#include <gtest/gtest.h>
#include <vector>

namespace tessivo {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, AnswersHelpAndVersionAndRefusesEverythingElse) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    int status;
    std::string_view text_has;
  };
  const Case cases[] = {
      {{}, Action::Run, 0, ""},
      {{"--version"}, Action::Print, 0, "Tessivo 0.2.1\n"},
      {{"--help"}, Action::Print, 0, "Usage: Tessivo"},
      {{"--verbose"}, Action::Refuse, 2, "unknown argument '--verbose'"},
      {{"notes.md"}, Action::Refuse, 2, "unknown argument 'notes.md'"},
      {{"-v"}, Action::Refuse, 2, "'-v'"},
      {{"--version", "--help"}, Action::Refuse, 2, "alone"},
      {{"--help", "x"}, Action::Refuse, 2, "unknown argument 'x'"},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse_command_line(c.args);
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(line.action, c.action) << label;
    EXPECT_EQ(line.status, c.status) << label;
    // An empty text_has is found in any text, so the Run row checks only action and status.
    EXPECT_NE(line.text.find(c.text_has), std::string::npos) << label << ": " << line.text;
  }
  // The table looks for a part; this line rules out extra text around the version.
  EXPECT_EQ(parse_command_line(std::vector<const char*>{"--version"}).text, "Tessivo 0.2.1\n");
}

} // namespace
} // namespace tessivo
