/*
 * Opens a web address or a file with xdg-open after the scope has agreed. run_opener_command
 * passes the requested target through opener_target, which returns the string to hand over or a
 * refusal, and starts the program with the returned string, not with the one asked for.
 */
#include "opener.h"

#include "core/args.h"

#include <glib.h>
#include <tessivo/child_signals.h>

namespace tessivo::shell::detail {

namespace {

bool has_scheme(const std::string& s) {
  const size_t colon = s.find(':');
  if (colon == std::string::npos || colon == 0) {
    return false;
  }
  for (size_t i = 0; i < colon; ++i) {
    const char c = s[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) {
      return false;
    }
  }
  return true;
}

bool is_web_address(const std::string& s) {
  return s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0;
}

} // namespace

Result<std::string> opener_target(const std::string& target, const ScopeChecker& scope) {
  // A leading slash marks a path; anything else has to be an address, so a relative name such as
  // notes.md is refused as a url.
  if (target.empty() || target[0] != '/') {
    if (!has_scheme(target) || !is_web_address(target) || !scope.url(target)) {
      return make_error("forbidden url: " + target);
    }
    // Control characters and spaces are not part of a valid address.
    for (unsigned char c : target) {
      // Bytes from 0x80 up pass, so an address with unescaped UTF-8 letters is accepted.
      if (c <= 0x20 || c == 0x7f) {
        return make_error("forbidden url: " + target);
      }
    }
    return target;
  }
  auto path = scope.path(target);
  if (!path) {
    return make_error(path.error());
  }
  return path.value().string();
}

std::optional<Result<Json>> run_opener_command(const std::string& command, const Json& args,
                                               const ScopeChecker& scope) {
  if (command != "open") {
    return std::nullopt;
  }
  auto target = arg<std::string>(args, "path", command);
  if (!target) {
    return Result<Json>(make_error(target.error()));
  }
  auto checked = opener_target(target.value(), scope);
  if (!checked) {
    return Result<Json>(make_error(checked.error()));
  }
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(checked.value().c_str()),
                   nullptr};
  g_autoptr(GError) error = nullptr;
  // The call does not wait: success means that xdg-open was started, and its exit status is not
  // seen here.
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, unblock_signals_in_child, nullptr,
                     nullptr, &error)) {
    return Result<Json>(make_error(error != nullptr ? error->message : "failed to start xdg-open"));
  }
  return Json(nullptr);
}

} // namespace tessivo::shell::detail
