/*
 * Reduces a parsed reply to one value or one error; the error is tested first, so a failed reply's
 * other fields are ignored.
 */
#include "command_results.h"

namespace tessivo::llm_bridge {

Result<std::string> generation_result(const Response& reply) {
  if (reply.error) {
    return make_error(*reply.error);
  }
  // Tests presence, so an empty text still succeeds.
  if (reply.text) {
    return *reply.text;
  }
  return make_error("no text in response");
}

Result<nlohmann::json> availability_result(const Response& reply) {
  if (reply.error) {
    return make_error(*reply.error);
  }
  nlohmann::json result = nlohmann::json::object();
  result["available"] = reply.available.value_or(false);
  result["reason"] = reply.reason.value_or("");
  return result;
}

} // namespace tessivo::llm_bridge
