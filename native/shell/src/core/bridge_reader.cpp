/*
 * Turns the page's raw messages into Invocation objects, joining long ones that arrive in parts.
 * The reader draws its token once, when it is built, and passes it to both decoders. A part goes
 * through decode_bridge_part and waits in m_parts until the last one arrives. The joined text then
 * takes the same path through decode_bridge_message as a message sent whole.
 */
#include "bridge_reader.h"

#include "bridge_message.h"

#include <sodium.h>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tessivo::shell::detail {

namespace {

// 256 bits from the system's secure source: nothing in the page can guess or derive it.
std::string random_token() {
  if (sodium_init() < 0) {
    throw std::runtime_error("libsodium could not be initialised");
  }
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  return hex;
}

} // namespace

BridgeReader::BridgeReader(std::string window_label)
    : m_window_label(std::move(window_label)), m_token(random_token()) {}

std::optional<Invocation> BridgeReader::read(std::shared_ptr<GBytes> text,
                                             Invocation::Responder respond,
                                             const std::function<void(std::string)>& refuse) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(text.get(), &size));
  std::string_view view(data, size);
  // Declared outside the block below because view points into the joined text until it is decoded.
  std::string whole;
  if (auto part = decode_bridge_part(view, m_token)) {
    if (!part->ok()) {
      m_parts.reset();
      refuse(part->error());
      return std::nullopt;
    }
    const BridgePart& p = part->value();
    // Part 0 starts afresh and discards any unfinished message.
    if (p.index == 0) {
      m_parts = PendingParts{p.message, p.count, 0, {}};
    }
    // Parts must come in order: after part 0 of 3, next is 1, so a part 2 drops the whole message.
    // The size is tested before the append, which keeps the buffer within the limit.
    if (!m_parts || m_parts->message != p.message || m_parts->count != p.count ||
        m_parts->next != p.index ||
        m_parts->text.size() + p.text.size() > max_bridge_message_size) {
      m_parts.reset();
      refuse("malformed bridge message");
      return std::nullopt;
    }
    m_parts->text.append(p.text);
    // With count 3, parts 0 and 1 are answered with null, and part 2 brings next to 3 and goes on
    // to decoding.
    if (++m_parts->next < m_parts->count) {
      respond(Result<Json>(nullptr));
      return std::nullopt;
    }
    whole = std::move(m_parts->text);
    m_parts.reset();
    view = whole;
  }
  auto decoded = decode_bridge_message(view, m_token);
  text.reset();
  if (!decoded) {
    refuse(decoded.error());
    return std::nullopt;
  }
  BridgeCall& call = decoded.value();
  Json args = call.bytes_payload
                  ? Json::binary(std::vector<std::uint8_t>(call.bytes.begin(), call.bytes.end()))
                  : std::move(call.args);
  return Invocation(std::move(call.name), std::move(args), m_window_label, std::move(respond),
                    call.bytes_payload);
}

} // namespace tessivo::shell::detail
