// minisign signatures (Ed25519 over the file, or over its BLAKE2b-512 hash in the default
// prehashed form), checked with libsodium against the configured public key.
#pragma once

#include <string>
#include <string_view>
#include <tessivo/result.h>

namespace tessivo::shell::detail {

inline constexpr const char* k_signature_failed = "The signature verification failed";
inline constexpr const char* k_wrong_key =
    "The signature was created with a different key than the one provided";
inline constexpr const char* k_unexpected_algorithm = "Unexpected signature algorithm";

/** `public_key` is the Base64 of a minisign .pub file (comment line and key line), or the key
 *  line alone; `signature` the Base64 of a .minisig file, or its text. Checks the key id, the
 *  signature of `data` and the global signature of the trusted comment. */
Result<void> verify_minisign(std::string_view data, std::string_view signature,
                             std::string_view public_key);

} // namespace tessivo::shell::detail
