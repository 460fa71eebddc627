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
 *  signature of `data` and the global signature of the trusted comment, and gives that comment
 *  (the only signed text besides the data). */
Result<std::string> verify_minisign(std::string_view data, std::string_view signature,
                                    std::string_view public_key);

/** The value of the field "version:X" of a trusted comment (fields apart by white space), or
 *  "" when it names none. */
std::string signed_version(std::string_view trusted_comment);

} // namespace tessivo::shell::detail
