/*
 * Converts between optional fields and single JSON lines, turning the JSON library's exceptions
 * into error results so that none reaches the callers. Encoding writes the fields that are
 * present; parsing checks the syntax, then repeated keys, then the outer type, then each field's
 * type, and the first failure found is the one reported.
 */
#include "bridge_wire.h"

#include <nlohmann/json.hpp>
#include <set>

namespace tessivo::llm_bridge {

using nlohmann::json;

Result<std::string> encode_request(const std::string& id, const std::optional<std::string>& op,
                                   const std::optional<std::string>& system,
                                   const std::optional<std::string>& prompt) {
  // The ordered variant keeps insertion order, whereas plain json would sort the keys by name.
  nlohmann::ordered_json line;
  line["id"] = id;
  if (op) {
    line["op"] = *op;
  }
  if (system) {
    line["system"] = *system;
  }
  if (prompt) {
    line["prompt"] = *prompt;
  }
  try {
    // dump escapes line feeds inside strings, so a prompt of several lines still takes one line on
    // the pipe.
    return line.dump();
  } catch (const json::exception& e) {
    return make_error(e.what());
  }
}

namespace {

// Absent and null both give an empty optional, while a wrong type is an error: "available": "yes"
// gives "invalid type for `available`: string".
template <typename T>
Result<std::optional<T>> optional_field(const json& object, const char* key,
                                        bool (json::*is_type)() const noexcept) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return std::optional<T>{};
  }
  if (!((*it).*is_type)()) {
    return make_error(std::string("invalid type for `") + key + "`: " + it->type_name());
  }
  return std::optional<T>{it->get<T>()};
}

} // namespace

Result<Response> parse_response(const std::string& line) {
  std::set<std::string> keys;
  std::string duplicate;
  // The parsed object holds a key only once, so repeats have to be caught during parsing. Depth 1
  // means the keys of the outermost object; repeats inside nested values are ignored.
  auto note_keys = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 && duplicate.empty() &&
        !keys.insert(parsed.get<std::string>()).second) {
      duplicate = parsed.get<std::string>();
    }
    // Returning true keeps the element in the parsed value.
    return true;
  };
  json value;
  try {
    value = json::parse(line, note_keys);
  } catch (const json::exception& e) {
    return make_error(e.what());
  }
  if (!duplicate.empty()) {
    return make_error("duplicate field `" + duplicate + "`");
  }
  if (!value.is_object()) {
    return make_error(std::string("expected an object, found ") + value.type_name());
  }
  auto id = value.find("id");
  if (id == value.end() || id->is_null()) {
    return make_error("missing field `id`");
  }
  if (!id->is_string()) {
    return make_error(std::string("invalid type for `id`: ") + id->type_name());
  }
  auto text = optional_field<std::string>(value, "text", &json::is_string);
  auto error = optional_field<std::string>(value, "error", &json::is_string);
  auto available = optional_field<bool>(value, "available", &json::is_boolean);
  auto reason = optional_field<std::string>(value, "reason", &json::is_string);
  // With several bad fields, the first in the order text, error, available, reason is reported.
  for (const std::string* failure :
       {text ? nullptr : &text.error(), error ? nullptr : &error.error(),
        available ? nullptr : &available.error(), reason ? nullptr : &reason.error()}) {
    if (failure != nullptr) {
      return make_error(*failure);
    }
  }
  return Response{id->get<std::string>(), std::move(text.value()), std::move(error.value()),
                  available.value(), std::move(reason.value())};
}

} // namespace tessivo::llm_bridge
