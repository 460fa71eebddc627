// A stand-in for the shell's application handle that records what the application asks of it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <tessivo/shell.h>
#include <utility>
#include <vector>

namespace tessivo::testing {

// Starts no threads of its own: run_on_main calls its function at once, while spawned tasks wait
// until the test calls run_spawned. A test therefore decides when background work happens and can
// look at the state before and after it.
class FakeApp : public shell::App {
public:
  std::vector<std::pair<std::string, shell::Json>> events;
  /** Every window and tray call in order, e.g. "show:main", "focus:main", "exit:0". */
  std::vector<std::string> calls;
  std::vector<std::function<void()>> spawned;
  std::map<std::string, shell::TrayConfig> trays;
  bool window_exists = true;
  // Makes show and focus report failure although has_window still finds the window.
  bool window_calls_fail = false;
  std::string tray_error; // when set, tray calls fail with it
  shell::Context ctx;

  // Recorded twice: `calls` keeps the order relative to window calls, `events` keeps the payload.
  void emit(const std::string& event, const shell::Json& payload) override {
    calls.push_back("emit:" + event);
    events.emplace_back(event, payload);
  }
  bool has_window(const std::string& label) override { return window_exists && label == "main"; }
  bool show_window(const std::string& label) override {
    calls.push_back("show:" + label);
    return window_exists && !window_calls_fail;
  }
  bool focus_window(const std::string& label) override {
    calls.push_back("focus:" + label);
    return window_exists && !window_calls_fail;
  }
  void exit(int status) override { calls.push_back("exit:" + std::to_string(status)); }
  void run_on_main(std::function<void()> fn) override { fn(); }
  void spawn(std::function<void()> task) override { spawned.push_back(std::move(task)); }

  /** Runs the tasks handed to the worker pool so far. */
  void run_spawned() {
    // The queue is emptied before any task runs, since a task may spawn another and grow the
    // vector being walked. Such a new task waits for the next run_spawned.
    auto tasks = std::move(spawned);
    spawned.clear();
    for (auto& t : tasks) {
      t();
    }
  }

  // Adds nothing to `calls`; a test finds the new tray in `trays`. An existing tray with the same
  // id is replaced.
  Result<void> create_tray(shell::TrayConfig config) override {
    if (!tray_error.empty()) {
      return make_error(tray_error);
    }
    // Copied first, because the next line moves the config that holds it.
    std::string id = config.id;
    trays[id] = std::move(config);
    return {};
  }
  bool has_tray(const std::string& id) override { return trays.count(id) != 0; }
  Result<void> set_tray_title(const std::string& id, const std::string& title) override {
    // Logged before the error check, so a refused title change still shows up as an attempt.
    calls.push_back("tray_title:" + id + ":" + title);
    if (!tray_error.empty()) {
      return make_error(tray_error);
    }
    // at() throws for an unknown id, so the tray has to be created before its title is set.
    trays.at(id).title = title;
    return {};
  }
  std::optional<shell::TrayState> tray_state(const std::string& id) override {
    auto it = trays.find(id);
    if (it == trays.end()) {
      return std::nullopt;
    }
    return shell::TrayState{it->second.title, it->second.tooltip, it->second.menu};
  }
  const shell::Context& context() const override { return ctx; }
};

/** One page call whose answer lands in `answer` (nothing until it is answered). */
struct RecordedCall {
  // Shared with the reply callback, which may run long after the constructor or even after this
  // object is gone. It must stay declared before `call`, whose initializer copies it into the
  // callback.
  std::shared_ptr<std::optional<Result<shell::Json>>> answer =
      std::make_shared<std::optional<Result<shell::Json>>>();
  shell::Invocation call;

  RecordedCall(std::string name, shell::Json args, bool bytes_payload = false)
      : call(
            std::move(name), std::move(args), "main",
            [slot = answer](Result<shell::Json> r) { *slot = std::move(r); }, bytes_payload) {}

  bool answered() const { return answer->has_value(); }
  bool ok() const { return answered() && (*answer)->ok(); }
  // Gives an empty text both for success and for a call not yet answered, so check answered() when
  // the difference matters. value() likewise gives a null Json in both other cases.
  std::string error() const { return answered() && !(*answer)->ok() ? (*answer)->error() : ""; }
  shell::Json value() const { return ok() ? (*answer)->value() : shell::Json(); }
};

} // namespace tessivo::testing
