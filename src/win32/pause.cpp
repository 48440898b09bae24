#include "pause.h"

#include <windows.h>

namespace prumo::win32 {

void Win32Pause::Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

}  // namespace prumo::win32
