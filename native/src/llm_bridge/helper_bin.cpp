/*
 * Gathers the places to look from the running process, then tries them in a fixed order and
 * returns the first that exists. Failures to read the executable's path or the working folder are
 * kept as values and reported only when the search gets that far, so an earlier hit succeeds
 * regardless.
 */
#include "helper_bin.h"

#include "resource_dir.h"

#include <cstdlib>
#include <system_error>

namespace tessivo::llm_bridge {

namespace fs = std::filesystem;

namespace {

const fs::path kReleaseBuild = fs::path("llm-helper") / ".build" / "release" / "tessivo-llm";

bool entry_exists(const fs::path& path) {
  // With an error code, a path that cannot be examined counts as missing instead of throwing.
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

} // namespace

HelperSearch current_helper_search() {
  HelperSearch search{.env_bin = {},
                      .resource_dir = resource_dir(),
                      .executable = make_error(""),
                      .working_dir = make_error("")};
  if (const char* bin = std::getenv("TESSIVO_LLM_BIN")) {
    search.env_bin = bin;
  }
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  search.executable = ec ? Result<fs::path>(make_error(ec.message())) : Result<fs::path>(exe);
  fs::path cwd = fs::current_path(ec);
  search.working_dir = ec ? Result<fs::path>(make_error(ec.message())) : Result<fs::path>(cwd);
  return search;
}

Result<fs::path> resolve_helper_bin(const HelperSearch& search) {
  // A set variable naming a missing path is no error; the search just goes on.
  if (search.env_bin && entry_exists(*search.env_bin)) {
    return fs::path(*search.env_bin);
  }
  if (!search.resource_dir.empty()) {
    for (const fs::path& candidate :
         {search.resource_dir / kReleaseBuild, search.resource_dir / "tessivo-llm"}) {
      if (entry_exists(candidate)) {
        return candidate;
      }
    }
  }

  // Development builds run from the source tree.
  if (!search.executable) {
    return make_error(search.executable.error());
  }
  // For /a/b/app this tries /a/b, /a and /, each together with its parent through "..".
  for (fs::path dir = search.executable.value().parent_path();;) {
    for (const fs::path& candidate : {dir / kReleaseBuild, dir / ".." / kReleaseBuild}) {
      if (entry_exists(candidate)) {
        return candidate;
      }
    }
    // The root is its own parent, so without this test the loop would never end.
    if (!dir.has_relative_path()) {
      break;
    }
    dir = dir.parent_path();
  }

  if (!search.working_dir) {
    return make_error(search.working_dir.error());
  }
  const fs::path& cwd = search.working_dir.value();
  for (const fs::path& candidate : {cwd / "src-native" / kReleaseBuild, cwd / kReleaseBuild}) {
    if (entry_exists(candidate)) {
      return candidate;
    }
  }
  return make_error("tessivo-llm helper not found");
}

} // namespace tessivo::llm_bridge
