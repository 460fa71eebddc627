// The commands of the groups the shell runs itself on the main thread: events, the process and
// the automation hooks of the tests.
#pragma once

#include "command_table.h"

namespace tessivo::shell::detail {

/** "plugin:event|listen|unlisten": notes that the page listens to an event, or stops. */
void listen_command(const Routed& routed, const Invocation& call);
/** "plugin:event|emit|emit_to": hands the event to every listener; the quit events also reach
 *  the lifecycle. */
void emit_command(const Routed& routed, const Invocation& call);
/** "plugin:process|exit" with an optional code. */
void exit_command(const Routed& routed, const Invocation& call);
/** "plugin:process|restart": exits and starts the program again. */
void restart_command(const Routed& routed, const Invocation& call);

/** "plugin:automation|queue_dialog_answers": the next dialogs' answers, in order. */
void queue_dialog_answers_command(const Routed& routed, const Invocation& call);
/** "plugin:automation|close_window", as the window manager's close button would. */
void close_window_command(const Routed& routed, const Invocation& call);
/** "plugin:automation|tray_state": a tray's title, tooltip and menu, or null. */
void tray_state_command(const Routed& routed, const Invocation& call);
/** "plugin:automation|activate_tray_item", as a click on the item would. */
void activate_tray_item_command(const Routed& routed, const Invocation& call);

} // namespace tessivo::shell::detail
