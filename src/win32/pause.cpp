/*
 * Pauses and reads elapsed milliseconds through the system's sleep and tick count.
 */
#include "pause.h"

#include <windows.h>

namespace prumo::win32 {

void Win32Pause::Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

std::uint64_t Win32Pause::NowMs() { return GetTickCount64(); }

}  // namespace prumo::win32
