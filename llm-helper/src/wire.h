// The JSON-lines records read and written by tessivo-llm.
#pragma once

#include <optional>
#include <string>
#include <tessivo/result.h>

namespace tessivo::llm {

/** One request line. Every key is optional; a JSON null counts as absent. */
struct Request {
  std::optional<std::string> id;
  std::optional<std::string> op;
  std::optional<std::string> system;
  std::optional<std::string> prompt;
};

/** One reply line; absent fields are left out of the line. */
struct Response {
  std::string id;
  std::optional<std::string> text = {};
  std::optional<std::string> error = {};
  std::optional<bool> available = {};
  std::optional<std::string> reason = {};
};

/** Reads one line as a Request. The error is the decoder's description of the failure. */
Result<Request> decode_request(const std::string& line);

/** Writes a Response as compact JSON without a line feed; fails when it cannot be encoded
 *  (text that is not UTF-8). */
Result<std::string> encode_response(const Response& response);

} // namespace tessivo::llm
