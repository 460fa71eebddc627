// The JSON-lines records read and written by tessivo-llm.
#pragma once

#include <string>
#include <tessivo/llm_wire.h>
#include <tessivo/result.h>

namespace tessivo::llm {

using Request = llm_wire::Request;
using Response = llm_wire::Response;

/** Reads one line as a Request. The error is the decoder's description of the failure. */
Result<Request> decode_request(const std::string& line);

/** Writes a Response as compact JSON without a line feed; fails when it cannot be encoded
 *  (text that is not UTF-8). */
Result<std::string> encode_response(const Response& response);

} // namespace tessivo::llm
