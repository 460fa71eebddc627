// The application's default window icon, also drawn by the tray item.
#pragma once

#include <tessivo/shell.h>

namespace tessivo {

/** The octopus at `size` x `size` pixels of 8-bit RGBA: a round head with two eyes and four
 *  curling arms on a transparent ground, so it also reads as a monochrome template image. */
shell::Icon draw_icon(int size);

/** The octopus at 32 x 32 (4,096 bytes). */
shell::Icon default_icon();

} // namespace tessivo
