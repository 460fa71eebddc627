// The credentials plugin: secrets by name in the Secret Service (libsecret), under the schema
// named by the program's identifier. Values never reach a log or an error text.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

/** How long a call waits for the Secret Service (D-Bus's own reply limit) before it fails. */
inline constexpr std::chrono::milliseconds k_secret_answer_limit{25'000};

/** "plugin:credentials|get|set|delete"; blocking D-Bus calls, at most `limit` each: run them on
 *  a thread of their own, so that a keyring that does not answer holds no file or store work.
 *  Items carry the schema `identity.identifier` and the label "{product_name}: {name}". */
std::optional<Result<Json>>
run_credentials_command(const std::string& command, const Json& args, const Identity& identity,
                        std::chrono::milliseconds limit = k_secret_answer_limit);

} // namespace tessivo::shell::detail
