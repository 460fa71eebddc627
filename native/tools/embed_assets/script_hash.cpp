/*
 * Hashes the script's bytes exactly as given with libsodium and wraps the Base64 text in the
 * quoted form that a policy header expects.
 */
#include "script_hash.h"

#include <sodium.h>

namespace tessivo::embed {

std::string csp_sha256_source(std::string_view script) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()), script.size());
  // The length macro counts the terminating NUL.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

} // namespace tessivo::embed
