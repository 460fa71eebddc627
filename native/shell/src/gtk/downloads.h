// Downloads the page starts (a Blob link such as "transcript.md"): our own page's only, written
// where the user chooses in a save dialog (or where a scripted answer says, under automation).
#pragma once

#include <webkit2/webkit2.h>

namespace tessivo::shell::detail {

class ShellApp;

/** Handles every download of `web_context` for `app` (main thread). */
void follow_downloads(WebKitWebContext* web_context, ShellApp& app);

} // namespace tessivo::shell::detail
