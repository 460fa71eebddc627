#include "base64.h"

#include <glib.h>

namespace tessivo::shell::detail {

std::string base64_encode(std::string_view bytes) {
  g_autofree gchar* out =
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  return out;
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
  g_autofree guchar* out = g_base64_decode(copy.c_str(), &len);
  return std::string(reinterpret_cast<const char*>(out), len);
}

} // namespace tessivo::shell::detail
