// Start-up figure: with TESSIVO_REPORT_FIRST_PAINT=1 the shell prints, once, how long after the
// process started the page painted its first frame after loading:
//   [shell] first paint 412 ms after process start
#pragma once

#include <webkit2/webkit2.h>

namespace tessivo::shell::detail {

/** Watches `view` for its first load and reports the first frame drawn after it. */
void report_first_paint(WebKitWebView* view);

/** Milliseconds since the kernel started this process. */
double ms_since_process_start();

} // namespace tessivo::shell::detail
