/*
 * Answers both calls with the same error at once, inside the call itself, without looking for a
 * helper.
 */
#include "apple_llm_commands.h"

namespace tessivo::apple_llm {

void apple_llm_generate(std::string, std::string, std::function<void(Result<std::string>)> done) {
  done(make_error("tessivo-llm helper not found"));
}

void apple_llm_availability(std::function<void(Result<nlohmann::json>)> done) {
  done(make_error("tessivo-llm helper not found"));
}

} // namespace tessivo::apple_llm
