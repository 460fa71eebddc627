// OpenMP's wait policy for the programs that transcribe. whisper runs on OpenMP's worker
// threads, which by default spin between the many small steps of a run; when the machine is busy
// (the web view draws, other programs run) a spinner that loses its core stalls all the others,
// and runs were measured fifteen to twenty times slower than with passive waiting.
//
// libgomp reads OMP_WAIT_POLICY once, through getenv, in its own initialiser while the program
// loads. Nothing of the program runs early enough to set the variable (a .preinit_array function
// runs before the C library has its environment, which the library then resets), so the program
// answers that getenv itself: it defines getenv, which the dynamic linker binds every library's
// call to, and looks the name up in the environment as the C library does; only when the user set
// no wait policy does it answer PASSIVE. Linking this object into a program is all it takes.
#include <cstddef>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char* k_policy = "OMP_WAIT_POLICY";

} // namespace

extern "C" char* getenv(const char* name) noexcept {
  if (name == nullptr || std::strchr(name, '=') != nullptr) {
    return nullptr;
  }
  const std::size_t length = std::strlen(name);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
      return *entry + length + 1;
    }
  }
  if (std::strcmp(name, k_policy) == 0) {
    static char passive[] = "PASSIVE";
    return passive;
  }
  return nullptr;
}
