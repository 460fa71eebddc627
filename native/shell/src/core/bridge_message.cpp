/*
 * Translates between the page's message text and native values, in both directions. Incoming text
 * must open with the page's token before anything else in it counts. A part yields its numbers and
 * a slice of the input; a whole message is split at its first line feed into JSON and a tail of
 * Base64 text, from which binary values are cut. Replies and events go out as JSON, the event
 * wrapped in a script call. No state is kept between calls, so parts are not joined here.
 */
#include "bridge_message.h"

#include "base64.h"
#include "bounded_json.h"

namespace tessivo::shell::detail {

namespace {

bool begins_with_token(std::string_view text, const std::string& token) {
  constexpr std::string_view head = R"({"token":")";
  // The two extra characters are the closing quote and the one after it, so rest[0] and rest[1]
  // exist below.
  if (token.empty() || text.size() < head.size() + token.size() + 2 ||
      text.substr(0, head.size()) != head || text.substr(head.size(), token.size()) != token) {
    return false;
  }
  const std::string_view rest = text.substr(head.size() + token.size());
  return rest[0] == '"' && (rest[1] == ',' || rest[1] == '}');
}

// A binary value: Base64 text in the JSON itself, or [offset, length] of its Base64 text in the
// tail after the JSON's line feed (the bridge script's form: the JSON reader never sees it).
Result<std::string> decoded_bytes(const Json& value, std::string_view tail) {
  std::string_view text;
  if (value.is_string()) {
    text = value.get_ref<const std::string&>();
  } else if (value.is_array() && value.size() == 2 && value[0].is_number_unsigned() &&
             value[1].is_number_unsigned()) {
    const auto offset = value[0].get<std::uint64_t>();
    const auto length = value[1].get<std::uint64_t>();
    // Subtracting rather than adding keeps huge numbers from wrapping round: with a tail of 10
    // bytes, offset 4 leaves 6, so length 7 is refused.
    if (offset > tail.size() || length > tail.size() - offset) {
      return make_error("malformed bytes payload");
    }
    text = tail.substr(offset, length);
  } else {
    return make_error("malformed bytes payload");
  }
  auto decoded = base64_decode(text);
  if (!decoded) {
    return make_error("malformed bytes payload");
  }
  return std::move(decoded.value());
}

bool read_number(std::string_view& text, char end, std::uint64_t& out) {
  std::size_t i = 0;
  out = 0;
  // Nineteen digits fit in 64 bits. A twentieth stays unread, fails the test for `end` and so
  // refuses the number.
  while (i < text.size() && i < 19 && text[i] >= '0' && text[i] <= '9') {
    out = out * 10 + static_cast<std::uint64_t>(text[i] - '0');
    ++i;
  }
  if (i == 0 || i >= text.size() || text[i] != end) {
    return false;
  }
  text.remove_prefix(i + 1);
  return true;
}

} // namespace

std::optional<Result<BridgePart>> decode_bridge_part(std::string_view text,
                                                     const std::string& token) {
  const std::string head = R"({"token":")" + token + R"(","part":[)";
  if (token.empty() || text.substr(0, head.size()) != head) {
    return std::nullopt;
  }
  text.remove_prefix(head.size());
  std::uint64_t index = 0;
  std::uint64_t count = 0;
  std::uint64_t message = 0;
  // 256 MiB in parts of 256 KiB makes 1024, and one more is allowed: 1025. The test index >= count
  // also refuses a count of 0.
  constexpr std::uint64_t max_parts = max_bridge_message_size / bridge_part_size + 1;
  if (!read_number(text, ',', index) || !read_number(text, ',', count) ||
      !read_number(text, ']', message) || text.substr(0, 2) != "}\n" || count > max_parts ||
      index >= count) {
    return Result<BridgePart>(make_error("malformed bridge message"));
  }
  text.remove_prefix(2);
  // The part's text is a view into the caller's buffer and lasts only as long as that.
  return Result<BridgePart>(BridgePart{index, count, message, text});
}

Result<BridgeCall> decode_bridge_message(std::string_view text, const std::string& token) {
  if (!begins_with_token(text, token)) {
    return make_error(caller_not_allowed);
  }
  if (text.size() > max_bridge_message_size) {
    return make_error("bridge message refused: larger than " +
                      std::to_string(max_bridge_message_size) + " bytes");
  }
  std::string_view tail;
  // JSON strings write a line feed as an escape, so the first raw one can end the JSON, and the
  // tail never reaches the parser.
  if (const auto line_feed = text.find('\n'); line_feed != std::string_view::npos) {
    tail = text.substr(line_feed + 1);
    text = text.substr(0, line_feed);
  }
  auto parsed = parse_bounded_json(text);
  if (!parsed) {
    if (parsed.error_kind() == ErrorKind::nesting_too_deep) {
      return make_error("bridge message refused: " + parsed.error());
    }
    return make_error("malformed bridge message");
  }
  Json& msg = parsed.value();
  if (!msg.is_object()) {
    return make_error("malformed bridge message");
  }
  // The opening was compared as raw text; a second "token" key further on could replace the value
  // in the parsed object, so it is compared again.
  auto t = msg.find("token");
  if (t == msg.end() || !t->is_string() || t->get_ref<const std::string&>() != token) {
    return make_error(caller_not_allowed);
  }
  auto name = msg.find("name");
  if (name == msg.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
    return make_error("bridge message without a command name");
  }
  BridgeCall call;
  call.name = std::move(name->get_ref<std::string&>());
  // A message with "bytes" ends here: "args" and "binary" beside it are ignored.
  if (auto bytes = msg.find("bytes"); bytes != msg.end()) {
    auto decoded = decoded_bytes(*bytes, tail);
    if (!decoded) {
      return make_error(decoded.error());
    }
    call.bytes_payload = true;
    call.bytes = std::move(decoded.value());
    return call;
  }
  // Absent or null arguments leave the empty object in place.
  if (auto args = msg.find("args"); args != msg.end() && !args->is_null()) {
    call.args = std::move(*args);
  }
  if (auto binary = msg.find("binary"); binary != msg.end()) {
    if (!binary->is_object() || !call.args.is_object()) {
      return make_error("malformed bytes payload");
    }
    for (auto& [key, value] : binary->items()) {
      auto decoded = decoded_bytes(value, tail);
      if (!decoded) {
        return make_error(decoded.error());
      }
      const std::string& b = decoded.value();
      // A key already in the arguments is overwritten by its binary value.
      call.args[key] = Json::binary(std::vector<std::uint8_t>(b.begin(), b.end()));
    }
  }
  return call;
}

std::string encode_bridge_reply(const Result<Json>& result) {
  Json reply = result.ok() ? Json{{"ok", true}, {"value", result.value()}}
                           : Json{{"ok", false}, {"error", result.error()}};
  if (!result.ok() && result.error_kind() != ErrorKind::none) {
    reply["kind"] = std::string(error_kind_name(result.error_kind()));
  }
  // Raw UTF-8: a Japanese character costs 3 bytes, not the 6 of an escape.
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string event_dispatch_script(const std::string& event, const Json& payload) {
  const auto dump = [](const Json& j) {
    // ASCII escapes, unlike the raw text of a reply, keep line separators such as U+2028 out of
    // the script source; replacement keeps invalid UTF-8 from throwing.
    return j.dump(-1, ' ', true, Json::error_handler_t::replace);
  };
  // The && drops the event quietly when the page has no dispatcher.
  return "window.__TESSIVO_IPC_DISPATCH__ && window.__TESSIVO_IPC_DISPATCH__(" + dump(event) +
         ", " + dump(payload) + ");";
}

bool valid_event_name(const std::string& event) {
  if (event.empty()) {
    return false;
  }
  // isalnum is undefined for negative values, hence the unsigned char.
  for (unsigned char c : event) {
    if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) {
      return false;
    }
  }
  return true;
}

} // namespace tessivo::shell::detail
