/*
 * Turns the arguments into an action with its text and exit status, and leaves the printing and
 * exiting to the caller. The arguments must come without the program name, which would be refused
 * as unknown.
 */
#include "command_line.h"

#include "app_version.h"

namespace tessivo {
namespace {

constexpr int k_usage_status = 2;

std::string help_text() {
  return "Usage: Tessivo [--help | --version]\n"
         "Tessivo: meeting notes that draw themselves while you talk.\n"
         "Started without arguments it opens its window, or shows the one already open.\n"
         "\n"
         "  --help     show this help and exit\n"
         "  --version  show the version and exit\n";
}

} // namespace

CommandLine parse_command_line(std::span<const char* const> args) {
  if (args.empty()) {
    return {};
  }
  // A string_view must not be built from a null pointer, so a null argument is read as empty text
  // and refused below.
  const std::string_view first = args[0] != nullptr ? args[0] : "";
  if (args.size() == 1 && first == "--help") {
    return {CommandLine::Action::Print, help_text(), 0};
  }
  if (args.size() == 1 && first == "--version") {
    return {CommandLine::Action::Print, "Tessivo " + std::string(k_version) + "\n", 0};
  }
  // The first unknown argument is the one named: "--help foo" reports "foo".
  for (const char* arg : args) {
    const std::string_view a = arg != nullptr ? arg : "";
    if (a != "--help" && a != "--version") {
      return {CommandLine::Action::Refuse,
              "Tessivo: unknown argument '" + std::string(a) +
                  "'\nTry 'Tessivo --help' for what it takes.\n",
              k_usage_status};
    }
  }
  // Reached when several arguments are given and each is known, such as "--help --version" or
  // "--help" twice.
  return {CommandLine::Action::Refuse,
          "Tessivo: give --help or --version alone\nTry 'Tessivo --help' for what it takes.\n",
          k_usage_status};
}

} // namespace tessivo
