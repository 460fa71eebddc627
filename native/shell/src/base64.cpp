#include "base64.h"

#include <glib.h>

namespace tessivo::shell::detail {

std::string base64_encode(std::string_view bytes) {
  gchar* out = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string s(out);
  g_free(out);
  return s;
}

Result<std::string> base64_decode(std::string_view text) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // GLib skips characters it does not know; a payload with any of them is not Base64.
  size_t padding = 0;
  for (char c : text) {
    if (c == '=') {
      ++padding;
    } else if (padding > 0 || alphabet.find(c) == std::string_view::npos) {
      return make_error("invalid Base64 text");
    }
  }
  if (text.size() % 4 != 0 || padding > 2) {
    return make_error("invalid Base64 text");
  }
  if (text.empty()) {
    return std::string();
  }
  std::string copy(text);
  gsize len = 0;
  guchar* out = g_base64_decode(copy.c_str(), &len);
  std::string s(reinterpret_cast<const char*>(out), len);
  g_free(out);
  return s;
}

} // namespace tessivo::shell::detail
