/*
 * Decodes the JSON text posted by the page into a BridgeCall, and builds the text that goes back:
 * call replies and event scripts. The token is checked before the name and payload are looked at.
 * Outgoing JSON is escaped to ASCII with invalid UTF-8 replaced, so bad text does not make a dump
 * throw.
 */
#include "bridge_message.h"

#include "base64.h"

namespace tessivo::shell::detail {

Result<BridgeCall> decode_bridge_message(const std::string& text, const std::string& token) {
  // With exceptions turned off, a syntax error yields a discarded value, tested next.
  Json msg = Json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) {
    return make_error("malformed bridge message");
  }
  auto t = msg.find("token");
  if (t == msg.end() || !t->is_string() || t->get<std::string>() != token) {
    return make_error("bridge message from an unknown sender");
  }
  auto name = msg.find("name");
  if (name == msg.end() || !name->is_string() || name->get<std::string>().empty()) {
    return make_error("bridge message without a command name");
  }
  BridgeCall call;
  call.name = name->get<std::string>();
  // A "bytes" key takes precedence: any "args" beside it is ignored and call.args stays an empty
  // object.
  if (auto bytes = msg.find("bytes"); bytes != msg.end()) {
    if (!bytes->is_string()) {
      return make_error("malformed bytes payload");
    }
    auto decoded = base64_decode(bytes->get<std::string>());
    if (!decoded) {
      return make_error("malformed bytes payload");
    }
    call.bytes_payload = true;
    call.bytes = std::move(decoded.value());
    return call;
  }
  if (auto args = msg.find("args"); args != msg.end() && !args->is_null()) {
    call.args = *args;
  }
  return call;
}

std::string encode_bridge_reply(const Result<Json>& result) {
  // Only the error's message is sent, not its kind.
  Json reply = result.ok() ? Json{{"ok", true}, {"value", result.value()}}
                           : Json{{"ok", false}, {"error", result.error()}};
  return reply.dump(-1, ' ', true, Json::error_handler_t::replace);
}

std::string event_dispatch_script(const std::string& event, const Json& payload) {
  const auto dump = [](const Json& j) {
    return j.dump(-1, ' ', true, Json::error_handler_t::replace);
  };
  // The && guard makes the script do nothing while the page has no dispatch function. Dumping the
  // event name quotes and escapes it as a string literal.
  return "window.__TESSIVO_IPC_DISPATCH__ && window.__TESSIVO_IPC_DISPATCH__(" + dump(event) +
         ", " + dump(payload) + ");";
}

bool valid_event_name(const std::string& event) {
  if (event.empty()) {
    return false;
  }
  // unsigned char matters here: std::isalnum is undefined for negative values other than EOF.
  for (unsigned char c : event) {
    if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) {
      return false;
    }
  }
  return true;
}

} // namespace tessivo::shell::detail
