// The native end of the command bridge: reads the page's messages (whole, or in parts that
// arrive in order) into calls, on the bridge thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <glib.h>
#include <memory>
#include <optional>
#include <string>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

class BridgeReader {
public:
  /** Calls are made for the window `window_label`; the token is drawn here. */
  explicit BridgeReader(std::string window_label);

  /** The secret the page's bridge script signs its messages with. */
  const std::string& token() const { return m_token; }

  /** Reads one message (bridge thread only): the call it completes, answered through `respond`;
   *  nothing when it was a part of a longer message (answered at once) or was refused through
   *  `refuse`. */
  std::optional<Invocation> read(std::shared_ptr<GBytes> text, Invocation::Responder respond,
                                 const std::function<void(std::string)>& refuse);

private:
  // The long message whose parts are arriving.
  struct PendingParts {
    std::uint64_t message = 0;
    std::size_t count = 0;
    std::size_t next = 0;
    std::string text;
  };

  std::string m_window_label;
  std::string m_token;
  std::optional<PendingParts> m_parts;
};

} // namespace tessivo::shell::detail
