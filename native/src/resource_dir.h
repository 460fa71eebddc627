// Where the running program keeps its data.
#pragma once

#include <filesystem>

namespace tessivo {

/** The folder that holds the installed program's data: the folder of the running executable
 *  (the build output folder when run from the build). Empty when it cannot be determined. */
std::filesystem::path resource_dir();

/** The application data folder: $XDG_DATA_HOME/com.tessivo.app, default ~/.local/share/com.tessivo.app. */
std::filesystem::path app_data_dir();

} // namespace tessivo
