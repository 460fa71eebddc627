#include "base64.h"

#include <sodium.h>

namespace tessivo::shell::detail {

std::string base64_encode(std::string_view bytes) {
  constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
  // The encoded length counts the terminating NUL that libsodium writes.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.pop_back();
  return out;
}

// No characters are ignored and no end pointer is asked for, so text that is not wholly padded
// Base64 fails; a 30 s window of samples is 2.5 MB of text, decoded in one pass.
Result<std::string> base64_decode(std::string_view text) {
  std::string out(text.size() / 4 * 3, '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return make_error("invalid Base64 text");
  }
  out.resize(length);
  return out;
}

} // namespace tessivo::shell::detail
