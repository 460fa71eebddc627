// tessivo-llm: answers availability and generation requests as JSON lines on standard input and
// output, two at a time.
#include "model.h"
#include "program.h"

#include <csignal>
#include <unistd.h>

int main() {
  // A reader that went away must not kill the requests still in flight.
  std::signal(SIGPIPE, SIG_IGN);
  auto model = tessivo::llm::make_model_layer();
  return tessivo::llm::run_program(*model, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
}
