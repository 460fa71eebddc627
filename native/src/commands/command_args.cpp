/*
 * Turns one named argument of a call into a C++ value, or into a rejection text with fixed
 * wording. The required readers go through a shared lookup, which refuses a bytes payload or an
 * absent key, and then check the JSON type themselves. The optional reader settles the absent and
 * null cases first and hands the rest to the required one, so both refuse a wrong type in the same
 * words. Failures are returned as results; answering the call is left to the caller.
 */
#include "command_args.h"

#include "speech_recognizer/sample_codec.h"

#include <cmath>
#include <cstdint>
#include <sstream>

namespace tessivo {
namespace {

// Finite whole values below 1e16 in magnitude get one decimal. The rest print with up to 17
// significant digits, enough to tell any two doubles apart, so 0.1 comes out as
// 0.10000000000000001.
std::string format_float(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e16) {
    std::ostringstream ss;
    ss.precision(1);
    ss << std::fixed << v; // "5.0", as the JSON reader writes whole floating-point numbers
    return ss.str();
  }
  std::ostringstream ss;
  ss.precision(17);
  ss << v;
  return ss.str();
}

std::string invalid_type(const shell::Json& value, const std::string& expected) {
  return "invalid type: " + describe_unexpected(value) + ", expected " + expected;
}

/** The argument's value, or the rejection for a bytes payload or an absent key. A null value of
 *  a required argument is returned as is; the type check then rejects it. */
Result<const shell::Json*> lookup(const shell::Invocation& call, const std::string& key) {
  const std::string& command = call.name();
  // Tested before the arguments are looked at, so that a bytes payload gets its own text and not
  // the one for a missing key.
  if (call.has_bytes_payload()) {
    return make_error(invalid_args_text(key, command,
                                        "command " + command + " expected a value for key " + key +
                                            " but the IPC call used a bytes payload"));
  }
  const shell::Json& args = call.args();
  if (!args.is_object() || !args.contains(key)) {
    return make_error(
        invalid_args_text(key, command, "command " + command + " missing required key " + key));
  }
  // This is a pointer into the arguments, not a copy, so it is good only as long as they are.
  return &args.at(key);
}

// The bytes of a page's Float32Array (little-endian, as every machine the page runs on stores it).
Result<std::vector<float>> floats_of_bytes(const std::vector<std::uint8_t>& bytes,
                                           const std::string& key, const std::string& command) {
  // A remainder would leave the last float incomplete: 10 bytes are refused, 12 make three floats,
  // and 0 bytes pass as an empty list.
  if (bytes.size() % sizeof(float) != 0) {
    return make_error(invalid_args_text(key, command,
                                        "invalid length " + std::to_string(bytes.size()) +
                                            ", expected a whole number of 32-bit floats"));
  }
  return speech_recognizer::floats_of_le_bytes(bytes);
}

} // namespace

std::string invalid_args_text(const std::string& key, const std::string& command,
                              const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

std::string describe_unexpected(const shell::Json& value) {
  switch (value.type()) {
  case shell::Json::value_t::null:
    return "null";
  case shell::Json::value_t::boolean:
    return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
  case shell::Json::value_t::number_integer:
    return "integer `" + std::to_string(value.get<int64_t>()) + "`";
  case shell::Json::value_t::number_unsigned:
    return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
  case shell::Json::value_t::number_float:
    return "floating point `" + format_float(value.get<double>()) + "`";
  case shell::Json::value_t::string:
    // Dumping the text as JSON adds the quotes and escapes any quote inside it.
    return "string " + shell::Json(value.get<std::string>()).dump();
  case shell::Json::value_t::array:
    return "sequence";
  case shell::Json::value_t::object:
    return "map";
  default:
    return "bytes";
  }
}

Result<std::string> read_string_arg(const shell::Invocation& call, const std::string& key) {
  auto found = lookup(call, key);
  if (!found) {
    return make_error(found.error());
  }
  const shell::Json& value = *found.value();
  if (!value.is_string()) {
    return make_error(invalid_args_text(key, call.name(), invalid_type(value, "a string")));
  }
  return value.get<std::string>();
}

Result<std::string> read_optional_string_arg(const shell::Invocation& call, const std::string& key,
                                             const std::string& fallback) {
  // A bytes payload does not get the fallback: it goes on to the required reader, which rejects
  // it.
  if (!call.has_bytes_payload()) {
    const shell::Json& args = call.args();
    if (!args.is_object() || !args.contains(key) || args.at(key).is_null()) {
      return fallback;
    }
  }
  return read_string_arg(call, key);
}

Result<std::vector<float>> read_float_array_arg(const shell::Invocation& call,
                                                const std::string& key) {
  auto found = lookup(call, key);
  if (!found) {
    return make_error(found.error());
  }
  const shell::Json& value = *found.value();
  if (value.is_binary()) {
    return floats_of_bytes(value.get_binary(), key, call.name());
  }
  if (!value.is_array()) {
    return make_error(invalid_args_text(key, call.name(), invalid_type(value, "a sequence")));
  }
  std::vector<float> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    // One bad item rejects the whole array, and the text describes that item: [1, "a"] gives
    // invalid type: string "a", expected f32.
    if (!item.is_number()) {
      return make_error(invalid_args_text(key, call.name(), invalid_type(item, "f32")));
    }
    // Reading as double first takes integers and fractions alike; the cast then rounds to float
    // precision.
    out.push_back(static_cast<float>(item.get<double>()));
  }
  return out;
}

} // namespace tessivo
