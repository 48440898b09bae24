// The DPI the window is drawn at, and the system's sizes at that DPI. Windows 10 (1607 and
// later) has a DPI for each window and functions that take one; Vista, 7 and 8 lack them:
// they are looked up when first needed, and without them the system's DPI stands in.
#pragma once

#include <windows.h>

namespace prumo::win32 {

// The system's DPI: that of the screen when the session started.
int SystemDpi();

// The DPI of the monitor `window` is on (GetDpiForWindow), or the system's DPI.
int WindowDpi(HWND window);

// The window rectangle around a client area of `width` x `height` at `dpi`
// (AdjustWindowRectExForDpi, or AdjustWindowRectEx at the system's DPI), with its top left
// corner at 0, 0 less the frame.
RECT FrameAround(int width, int height, DWORD style, DWORD exStyle, int dpi);

// A system metric at `dpi` (GetSystemMetricsForDpi, or GetSystemMetrics scaled from the
// system's DPI).
int SystemMetric(int index, int dpi);

}  // namespace prumo::win32
