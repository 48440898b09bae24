// How OpenVPN GUI's instances in one log-on session find and talk to each other: what the
// adapter looks for, and what the tests' double of OpenVPN GUI keeps. Plain constants, free of
// the Windows headers, so that every side includes this one file.
#pragma once

#include <cstdint>

#include "setup/changes/handoff.h"  // GuiExitCode: what a later instance's exit code says

namespace prumo::win32 {

// The semaphore the first instance of a session creates and holds while it runs.
inline constexpr wchar_t kGuiSemaphore[] = L"Local\\OpenVPN GUI";

// The class of the first instance's hidden top-level window, which later instances send
// their request to.
inline constexpr wchar_t kGuiWindowClass[] = L"OpenVPN-GUI";

// The dwData of that WM_COPYDATA, a number above WM_APP; its text is the profile's name.
inline constexpr std::uintptr_t kWmApp = 0x8000;  // WM_APP
inline constexpr std::uintptr_t kGuiDisconnect = kWmApp + 10;
inline constexpr std::uintptr_t kGuiReconnect = kWmApp + 12;
inline constexpr std::uintptr_t kGuiConnect = kWmApp + 13;
inline constexpr std::uintptr_t kGuiRescan = kWmApp + 21;  // no text

}  // namespace prumo::win32
