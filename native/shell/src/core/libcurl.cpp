#include <dlfcn.h>
#include <mutex>
#include <string>
#include <tessivo/libcurl.h>

namespace tessivo::libcurl {
namespace {

// Binds `out`; the first name that is not there is kept in `missing`.
template <typename Fn> void bind(void* library, const char* name, Fn& out, std::string& missing) {
  out = reinterpret_cast<Fn>(dlsym(library, name));
  if (out == nullptr && missing.empty()) {
    missing = name;
  }
}

Result<const Functions*> open_library() {
  // Never closed: handles and callbacks may outlive any one caller.
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    return make_error(std::string("could not load libcurl: ") + (why != nullptr ? why : "unknown"));
  }
  static Functions functions{};
  std::string missing;
  CURLcode (*global_init)(long) = nullptr;
  bind(library, "curl_global_init", global_init, missing);
  bind(library, "curl_easy_init", functions.easy_init, missing);
  bind(library, "curl_easy_setopt", functions.easy_setopt, missing);
  bind(library, "curl_easy_perform", functions.easy_perform, missing);
  bind(library, "curl_easy_getinfo", functions.easy_getinfo, missing);
  bind(library, "curl_easy_cleanup", functions.easy_cleanup, missing);
  bind(library, "curl_easy_strerror", functions.easy_strerror, missing);
  if (!missing.empty()) {
    return make_error("could not load libcurl: " + missing + " is missing");
  }
  if (const CURLcode rc = global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    return make_error(std::string("could not initialise libcurl: ") + functions.easy_strerror(rc));
  }
  return &functions;
}

} // namespace

Result<const Functions*> load() {
  // One attempt for the process: curl_global_init is not to be run twice, nor concurrently.
  static std::once_flag once;
  static Result<const Functions*> loaded = make_error("libcurl was not loaded");
  std::call_once(once, [] { loaded = open_library(); });
  return loaded;
}

} // namespace tessivo::libcurl
