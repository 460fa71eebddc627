#include "detached_process.h"

#include "io/spawn.h"

#include <sys/wait.h>
#include <thread>

namespace tessivo::engine {

Result<void> spawn_detached(const std::filesystem::path& program,
                            const std::vector<std::string>& args) {
  auto pid = io::spawn_program(program, args, io::SpawnOptions{.new_session = true});
  if (!pid) {
    return make_error(pid.error());
  }
  // Nobody waits for it to finish, but its exit status is collected so it leaves no zombie.
  std::thread([pid = pid.value()] { ::waitpid(pid, nullptr, 0); }).detach();
  return {};
}

} // namespace tessivo::engine
