// The JSON-lines records between Tessivo's bridge and tessivo-llm: one request line in, one reply
// line out. The helper decodes requests and encodes replies; the bridge does the reverse.
#pragma once

#include <optional>
#include <string>

namespace tessivo::llm_wire {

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

} // namespace tessivo::llm_wire
