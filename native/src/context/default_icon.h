// The application's default window icon, also drawn by the tray item.
#pragma once

#include <tessivo/shell.h>

namespace tessivo {

/** A 32 x 32 octopus in 8-bit RGBA (4,096 bytes): a round head with two eyes and four curling
 *  arms on a transparent ground, so it also reads as a monochrome template image. */
shell::Icon default_icon();

} // namespace tessivo
