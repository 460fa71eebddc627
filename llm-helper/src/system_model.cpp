// The on-device model framework this program was written for does not exist on Linux, so the
// system model is never available. The reason uses the framework's own word for a device that
// cannot run the on-device model.
#include "model.h"

namespace tessivo::llm {

namespace {

class SystemModel final : public ModelLayer {
public:
  Availability availability() override { return {false, "deviceNotEligible"}; }

  Result<std::string> generate(const std::string&, const std::string&) override {
    return make_error("The on-device language model is not available on this device "
                      "(deviceNotEligible)");
  }
};

} // namespace

std::unique_ptr<ModelLayer> make_model_layer() {
  return std::make_unique<SystemModel>();
}

} // namespace tessivo::llm
