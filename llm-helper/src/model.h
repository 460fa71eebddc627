// The language model tessivo-llm answers with, behind a small interface.
#pragma once

#include <memory>
#include <string>
#include <tessivo/result.h>

namespace tessivo::llm {

struct Availability {
  bool available = false;
  /** The model's own word for why it cannot be used; empty when available. */
  std::string unavailable_reason;
};

class ModelLayer {
public:
  virtual ~ModelLayer() = default;
  virtual Availability availability() = 0;
  /** Runs one generation in a fresh session; the error is the model's description of the
   *  failure. Called from up to two threads at once. */
  virtual Result<std::string> generate(const std::string& system, const std::string& prompt) = 0;
};

/** The model layer this build of tessivo-llm was linked with. */
std::unique_ptr<ModelLayer> make_model_layer();

} // namespace tessivo::llm
