// Tessivo: --help and --version answer at once; everything else picks the drawing path and
// starts in run.
#include "startup/command_line.h"
#include "startup/renderer_choice.h"
#include "startup/run.h"

#include <cstdio>

int main(int argc, char** argv) {
  const auto line = tessivo::parse_command_line({argv + 1, static_cast<size_t>(argc - 1)});
  if (line.action != tessivo::CommandLine::Action::Run) {
    std::fputs(line.text.c_str(),
               line.action == tessivo::CommandLine::Action::Print ? stdout : stderr);
    return line.status;
  }
  // Before GTK and WebKit read the environment.
  tessivo::apply_renderer_choice();
  return tessivo::run();
}
