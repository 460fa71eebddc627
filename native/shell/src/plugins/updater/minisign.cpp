/*
 * Checks a minisign signature over a block of bytes with libsodium and returns its trusted comment
 * once that is proved too. `verify_minisign` parses the key and signature through the same text
 * helpers, compares their key ids, then verifies the data and last the comment. `signed_version`
 * reads a version out of a comment but checks nothing itself, so give it the comment that
 * `verify_minisign` returned.
 */
#include "minisign.h"

#include "core/base64.h"

#include <algorithm>
#include <array>
#include <sodium.h>
#include <vector>

namespace tessivo::shell::detail {
namespace {

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct Signature {
  std::string algorithm; // "Ed" (legacy) or "ED" (prehashed)
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

// Empty lines are dropped and a trailing carriage return is cut, so the parsers' indexes count
// filled lines only: "a\r\n\nb" gives "a" and "b".
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!line.empty()) {
      lines.push_back(std::move(line));
    }
    start = end + 1;
  }
  return lines;
}

std::string trimmed(std::string_view text) {
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) {
    return {};
  }
  size_t e = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(b, e - b + 1));
}

// Settings and manifests carry the file Base64-encoded; accept the plain text too.
std::string file_text(std::string_view value) {
  std::string text = trimmed(value);
  if (text.rfind("untrusted comment:", 0) == 0) {
    return text;
  }
  // A bare key is valid Base64 as well, so successful decoding proves nothing; only the comment
  // prefix in the result shows that a whole file was wrapped.
  auto decoded = base64_decode(text);
  if (decoded && decoded.value().rfind("untrusted comment:", 0) == 0) {
    return decoded.value();
  }
  return text; // a bare key line
}

Result<PublicKey> parse_public_key(std::string_view value) {
  const auto lines = lines_of(file_text(value));
  // With two or more lines the key is the second, under the comment; a single line is the key
  // itself. No lines give an empty string, which fails the size check below.
  const std::string& line =
      lines.size() >= 2 ? lines[1] : (lines.empty() ? std::string() : lines[0]);
  auto raw = base64_decode(line);
  // 42 bytes in all: 2 for the algorithm, 8 for the key id and 32 for the key, which is why the
  // copies below start at 2 and 10.
  if (!raw || raw.value().size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES) {
    return make_error("Invalid public key");
  }
  if (raw.value().compare(0, 2, "Ed") != 0) {
    return make_error(k_unexpected_algorithm);
  }
  PublicKey key;
  std::copy_n(raw.value().begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw.value().begin() + 10, key.key.size(), key.key.begin());
  return key;
}

Result<Signature> parse_signature(std::string_view value) {
  const auto lines = lines_of(file_text(value));
  constexpr std::string_view trusted_prefix = "trusted comment: ";
  // The order is fixed: untrusted comment, signature, trusted comment, global signature. Lines
  // after the fourth are ignored.
  if (lines.size() < 4 || lines[2].rfind(trusted_prefix, 0) != 0) {
    return make_error("Invalid signature");
  }
  auto raw = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // The signature line decodes to 2 + 8 + 64 = 74 bytes; the global signature is a bare 64, with
  // no algorithm or key id.
  if (!raw || raw.value().size() != 2 + 8 + crypto_sign_BYTES || !global ||
      global.value().size() != crypto_sign_BYTES) {
    return make_error("Invalid signature");
  }
  Signature sig;
  sig.algorithm = raw.value().substr(0, 2);
  if (sig.algorithm != "Ed" && sig.algorithm != "ED") {
    return make_error(k_unexpected_algorithm);
  }
  std::copy_n(raw.value().begin() + 2, 8, sig.key_id.begin());
  std::copy_n(raw.value().begin() + 10, sig.signature.size(), sig.signature.begin());
  // Stored without its prefix, because the global signature covers only the text after it.
  sig.trusted_comment = lines[2].substr(trusted_prefix.size());
  std::copy_n(global.value().begin(), sig.global_signature.size(), sig.global_signature.begin());
  return sig;
}

bool ed25519_ok(const unsigned char* signature, const unsigned char* message, size_t length,
                const PublicKey& key) {
  return crypto_sign_verify_detached(signature, message, length, key.key.data()) == 0;
}

} // namespace

Result<std::string> verify_minisign(std::string_view data, std::string_view signature,
                                    std::string_view public_key) {
  // Has to run before other libsodium calls. It returns 1 when already initialised, so only a
  // negative result is a failure.
  if (sodium_init() < 0) {
    return make_error("libsodium could not be initialised");
  }
  auto key = parse_public_key(public_key);
  if (!key) {
    return make_error(key.error());
  }
  auto sig = parse_signature(signature);
  if (!sig) {
    return make_error(sig.error());
  }
  // The id is just a label that lets a wrong key be reported as such; the proof comes from the
  // signature checks below.
  if (sig.value().key_id != key.value().key_id) {
    return make_error(k_wrong_key);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  bool ok = false;
  // "ED" signs the 64-byte BLAKE2b hash of the data, "Ed" the data itself. Checking one form as
  // the other would fail.
  if (sig.value().algorithm == "ED") {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), bytes, data.size(), nullptr, 0);
    ok = ed25519_ok(sig.value().signature.data(), hash.data(), hash.size(), key.value());
  } else {
    ok = ed25519_ok(sig.value().signature.data(), bytes, data.size(), key.value());
  }
  if (!ok) {
    return make_error(k_signature_failed);
  }
  // The trusted comment is bound to this signature by the global signature.
  std::string global_message(sig.value().signature.begin(), sig.value().signature.end());
  // The signed message is the 64 raw signature bytes followed by the comment, so a changed comment
  // fails here even when the data is intact.
  global_message += sig.value().trusted_comment;
  if (!ed25519_ok(sig.value().global_signature.data(),
                  reinterpret_cast<const unsigned char*>(global_message.data()),
                  global_message.size(), key.value())) {
    return make_error(k_signature_failed);
  }
  return std::move(sig.value().trusted_comment);
}

// Splits the comment at spaces and tabs and returns the first field that starts with the key:
// "timestamp:1 version:1.2.0" gives "1.2.0". "myversion:3" does not match, and a comment without
// the field gives "".
std::string signed_version(std::string_view comment) {
  constexpr std::string_view key = "version:";
  size_t i = 0;
  while (i < comment.size()) {
    const size_t start = comment.find_first_not_of(" \t", i);
    if (start == std::string_view::npos) {
      break;
    }
    size_t end = comment.find_first_of(" \t", start);
    if (end == std::string_view::npos) {
      end = comment.size();
    }
    const auto field = comment.substr(start, end - start);
    if (field.substr(0, key.size()) == key) {
      return std::string(field.substr(key.size()));
    }
    // Goes on from the separator, which the next search skips, so runs of blanks make no empty
    // fields.
    i = end;
  }
  return {};
}

} // namespace tessivo::shell::detail
