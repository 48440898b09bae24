/*
 * Answers DPI questions with the per-DPI functions from `loaded` when present, and otherwise with
 * the system's DPI and the older calls scaled to it.
 */
#include "dpi.h"

#include "system_dlls.h"

namespace prumo::win32 {

int SystemDpi()
{
    HDC screen = GetDC(nullptr);
    // A missing screen DC gives 0, which the return below turns into 96 (USER_DEFAULT_SCREEN_DPI).
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int WindowDpi(HWND window)
{
    const auto getDpiForWindow = loaded::GetDpiForWindow();
    const UINT dpi = getDpiForWindow ? getDpiForWindow(window) : 0;
    return dpi > 0 ? static_cast<int>(dpi) : SystemDpi();
}

RECT FrameAround(int width, int height, DWORD style, DWORD exStyle, int dpi)
{
    const auto adjustForDpi = loaded::AdjustWindowRectExForDpi();
    RECT frame{0, 0, width, height};
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        // The rectangle is reset because the failed per-DPI call may have changed it.
        frame = {0, 0, width, height};
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    return frame;
}

int SystemMetric(int index, int dpi)
{
    const auto metricForDpi = loaded::GetSystemMetricsForDpi();
    if (metricForDpi)
        return metricForDpi(index, static_cast<UINT>(dpi));
    // For example, a metric of 20 at a system DPI of 96, asked at 144, gives MulDiv(20, 144, 96) =
    // 30.
    return MulDiv(GetSystemMetrics(index), dpi, SystemDpi());
}

}  // namespace prumo::win32
