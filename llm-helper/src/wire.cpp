/*
 * Turns request lines into Request values and Response values into reply lines, with
 * nlohmann::json doing the parsing and printing. Its exceptions are caught here and become error
 * results whose text goes through describe, while a wrong shape gets a message built on the spot.
 * Keys other than the four in the field table are ignored.
 */
#include "wire.h"

#include <nlohmann/json.hpp>

namespace tessivo::llm {

namespace {

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the rest is the part
// worth showing.
std::string describe(const nlohmann::json::exception& e) {
  std::string text = e.what();
  if (!text.empty() && text.front() == '[') {
    auto close = text.find("] ");
    if (close != std::string::npos) {
      text.erase(0, close + 2);
    }
  }
  // The message quotes what was read, which may be the bad UTF-8 itself; a description that
  // could not be encoded would cost the line its reply.
  return nlohmann::json::parse(
             nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
      .get<std::string>();
}

// A missing or null key is a success holding an empty optional. Any other non-string is an error:
// 5 under "id" gives: expected a string under key "id", found number.
Result<std::optional<std::string>> read_text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return std::optional<std::string>{};
  }
  if (!it->is_string()) {
    return make_error(std::string("expected a string under key \"") + key + "\", found " +
                      it->type_name());
  }
  return std::optional<std::string>{it->get<std::string>()};
}

} // namespace

Result<Request> decode_request(const std::string& line) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(line);
  } catch (const nlohmann::json::exception& e) {
    return make_error(describe(e));
  }
  if (!value.is_object()) {
    return make_error(std::string("expected an object, found ") + value.type_name());
  }
  Request request;
  struct Field {
    const char* key;
    std::optional<std::string>* into;
  };
  for (const Field& field : {Field{"id", &request.id}, Field{"op", &request.op},
                             Field{"system", &request.system}, Field{"prompt", &request.prompt}}) {
    auto text = read_text(value, field.key);
    // This tests the Result, not the optional inside it, so an absent field passes and is stored
    // as empty. The first bad field ends the decoding.
    if (!text) {
      return make_error(text.error());
    }
    *field.into = std::move(text.value());
  }
  return request;
}

Result<std::string> encode_response(const Response& response) {
  // The ordered type prints keys as inserted, so id comes first.
  nlohmann::ordered_json out;
  out["id"] = response.id;
  if (response.text) {
    out["text"] = *response.text;
  }
  if (response.error) {
    out["error"] = *response.error;
  }
  if (response.available) {
    out["available"] = *response.available;
  }
  if (response.reason) {
    out["reason"] = *response.reason;
  }
  // dump() with its default strict handler throws on invalid UTF-8.
  try {
    return out.dump();
  } catch (const nlohmann::json::exception& e) {
    return make_error(describe(e));
  }
}

} // namespace tessivo::llm
