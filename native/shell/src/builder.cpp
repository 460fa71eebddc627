#include <tessivo/shell.h>

namespace tessivo::shell {

struct Builder::Impl {
  std::vector<Plugin> plugins;
  CommandHandler handler;
  SetupHook setup;
};

Builder::Builder() : m_impl(std::make_unique<Impl>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::plugin(Plugin plugin) {
  m_impl->plugins.push_back(plugin);
  return *this;
}
Builder& Builder::invoke_handler(CommandHandler handler) {
  m_impl->handler = std::move(handler);
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  m_impl->setup = std::move(hook);
  return *this;
}

Result<int> Builder::run(Context) { return make_error("not implemented yet"); }

} // namespace tessivo::shell
