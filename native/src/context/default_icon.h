// The application's default window icon, also drawn by the tray item.
#pragma once

#include <tessivo/shell.h>

namespace tessivo {

/** A 32 x 32 octopus in 8-bit RGBA (4,096 bytes): a round head with two eyes and four curling
 *  arms on a transparent ground, so it also reads as a monochrome template image. */
shell::Icon default_icon();

/** The same octopus drawn at `size` x `size` pixels. */
shell::Icon app_icon(int size);

/** The sizes the window offers the desktop (taskbar, switcher, dock). */
inline constexpr int k_window_icon_sizes[] = {32, 128, 256};

} // namespace tessivo
