/*
 * Assembles the shell application and turns its outcome into a process exit status. run_with fills
 * a builder, has the context built on a separate thread, gives it to the event loop, then stops
 * the services and maps the loop's result.
 */
#include "run.h"

#include "assets/asset_table.h"
#include "commands/command_handler.h"
#include "context/build_context.h"
#include "desktop/tray.h"
#include "llm_bridge/llm_commands.h"
#include "speech_recognizer/recognizer_service.h"
#include "startup/context_thread.h"

#include <cstdio>

namespace tessivo {
namespace {

constexpr int k_failure_status = 101;

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  return k_failure_status;
}

/** Ends what the commands left running, before the process's static objects go. */
void shut_down_services() {
  speech_recognizer::application_recognizer_service().shutdown();
  llm_bridge::shutdown_llm_bridge();
}

} // namespace

int run_with(std::function<shell::Context()> build) {
  shell::Builder builder;
  builder.plugin(shell::Plugin::Store)
      .plugin(shell::Plugin::Dialog)
      .plugin(shell::Plugin::Fs)
      .plugin(shell::Plugin::Opener)
      .plugin(shell::Plugin::Updater)
      .plugin(shell::Plugin::Process);
  builder.invoke_handler(command_handler);
  builder.setup(create_tray);
  // A second start shows this window as the tray's first item does.
  builder.on_activate([](shell::App& app) { on_tray_menu_event(app, "show"); });

  auto context = build_context_on_thread(std::move(build));
  // Leaving here skips shut_down_services, as the event loop has not run yet.
  if (!context) {
    return fail(context.error());
  }
  // The result is kept rather than returned at once, so that the services are shut down after a
  // failed loop as well as a normal one.
  auto status = builder.run(std::move(context.value()));
  shut_down_services();
  if (!status) {
    if (status.error_kind() == ErrorKind::setup_failed) {
      return fail("Failed to setup app: " + status.error());
    }
    return fail("error while running tessivo application: " + status.error());
  }
  return status.value();
}

// The lambda runs on the context thread, so embedded_assets is called there too, not on the
// caller's thread.
int run() {
  return run_with([] { return build_context(embedded_assets()); });
}

} // namespace tessivo
