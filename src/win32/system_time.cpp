/*
 * Win32Pause sleeps for a save's pause and traces its start and end with the length; NowMs gives
 * the tick count in milliseconds.
 */
#include "pause.h"

#include <windows.h>

#include <string>

#include "test_hooks.h"

namespace prumo::win32 {

void Win32Pause::Sleep(unsigned milliseconds)
{
    const std::string length = std::to_string(milliseconds);
    hooks::Trace(("pause begin " + length).c_str());
    ::Sleep(milliseconds);
    hooks::Trace(("pause end " + length).c_str());
}

std::uint64_t Win32Pause::NowMs() { return GetTickCount64(); }

}  // namespace prumo::win32
