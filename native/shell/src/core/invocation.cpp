/*
 * Carries one command call from the page to whoever answers it, and passes on the first answer
 * alone. Copies of an Invocation share one State, so an answer through one copy counts for them
 * all. When the last copy goes unanswered, the State's destructor sends an error instead.
 */
#include <exception>
#include <mutex>
#include <tessivo/shell.h>

namespace tessivo::shell {

struct Invocation::State {
  std::string name;
  Json args;
  std::string window_label;
  Responder respond;
  bool bytes_payload = false;
  std::mutex mutex;
  bool answered = false;

  // A call that nobody answered would leave the page's promise pending forever.
  ~State() {
    if (!answered && respond) {
      respond(make_error("Command " + name + " was not answered"));
    }
  }
};

Invocation::Invocation(std::string name, Json args, std::string window_label, Responder respond,
                       bool bytes_payload)
    : m_state(std::make_shared<State>()) {
  m_state->name = std::move(name);
  // Handlers see an empty object, not null, when the page sent no arguments.
  m_state->args = args.is_null() ? Json::object() : std::move(args);
  m_state->window_label = std::move(window_label);
  m_state->respond = std::move(respond);
  m_state->bytes_payload = bytes_payload;
}

const std::string& Invocation::name() const {
  return m_state->name;
}
const Json& Invocation::args() const {
  return m_state->args;
}
bool Invocation::has_bytes_payload() const {
  return m_state->bytes_payload;
}
const std::string& Invocation::window_label() const {
  return m_state->window_label;
}

// The flag is claimed under the lock and the responder runs after its release, so a responder may
// call answered() without deadlock. Of two racing answers, the later one is dropped.
void Invocation::answer(Result<Json> result) const {
  {
    std::lock_guard lock(m_state->mutex);
    if (m_state->answered) {
      return;
    }
    m_state->answered = true;
  }
  if (m_state->respond) {
    m_state->respond(std::move(result));
  }
}

void Invocation::resolve(Json value) const {
  answer(Result<Json>(std::move(value)));
}
void Invocation::reject(std::string error) const {
  answer(make_error(std::move(error)));
}

bool Invocation::answered() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->answered;
}

// If fn answered before it threw, the rejection here has no effect.
void answer_errors(const Invocation& call, const std::function<void()>& fn) noexcept {
  try {
    fn();
  } catch (const std::exception& e) {
    call.reject(e.what());
  } catch (...) {
    call.reject("Command " + call.name() + " failed");
  }
}

} // namespace tessivo::shell
