// The shell that owns the desktop (Explorer): starting a program through it, so that the
// program runs as the person at the desktop, not elevated as this process.
#pragma once

#include <string>

#include "setup/machine.h"

namespace prumo::win32 {

// Set to any value in the environment, the desktop's shell is not asked (for the tests of the
// way without it).
inline constexpr wchar_t kNoDesktopShellVariable[] = L"PRUMO_TEST_NO_DESKTOP_SHELL";

// Asks the desktop's shell to start the program with its default action, shown normally, in
// this process's current folder
// (IShellWindows::FindWindowSW(SWC_DESKTOP), then its view's IShellDispatch2::ShellExecute).
// Fails, with the reason, where no shell window stands for the desktop (another shell, or
// Explorer not running) or it refuses. COM is initialised on the calling thread when it is
// not yet, and released again.
SystemError LaunchThroughDesktopShell(const std::wstring& executable, const std::wstring& parameters);

}  // namespace prumo::win32
