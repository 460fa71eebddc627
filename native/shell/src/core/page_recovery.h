// A web process that died (killed, or ended by the kernel under memory pressure): the page is
// loaded again in a new one, which reopens the boards from their files; a second death within
// a minute shows a page that explains instead, so a page that keeps dying does not loop.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tessivo::shell::detail {

/** The query the reloaded page finds in its address, to say what happened. */
inline constexpr const char* k_recovered_query = "?recovered=web-process";

class PageRecovery {
public:
  using Clock = std::chrono::steady_clock;
  enum class Step { Reload, Explain };
  static constexpr std::chrono::seconds k_repeat_window{60};

  /** The web process died at `now`: what to show next. */
  Step on_crash(Clock::time_point now);

private:
  std::optional<Clock::time_point> m_last_crash;
};

/** The page shown after a second crash within the window; `reload_uri` loads the app again. */
std::string explanation_page(const std::string& reload_uri);

} // namespace tessivo::shell::detail
