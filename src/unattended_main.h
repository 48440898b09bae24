// Prumo.exe started with arguments: the same save as the window's, for deployment tools.
#pragma once

#include <optional>

namespace prumo {

// Runs what the command line asks: the help, a usage error, or the unattended save. Nothing
// when the command line has no arguments: the window is wanted. Never shows a window.
std::optional<int> RunFromCommandLine();

}  // namespace prumo
