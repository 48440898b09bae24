/*
 * Appends one timestamped line per call to the file named by PRUMO_TRACE, opening and closing it
 * each time so lines from separate calls and processes interleave.
 */
#include "trace.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "handles.h"

namespace prumo::win32 {

void Trace(const char* what)
{
    static const std::wstring path = [] {
        // The environment is read once per process; a missing variable gives size 0 and so an
        // empty path, which turns every later call into nothing.
        std::wstring value(GetEnvironmentVariableW(kTraceVariable, nullptr, 0), L'\0');
        // The measuring call counts the terminator, the filling one does not, so resize drops it.
        value.resize(GetEnvironmentVariableW(kTraceVariable, value.data(), static_cast<DWORD>(value.size())));
        return value;
    }();
    if (path.empty())
        return;
    LARGE_INTEGER now{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    char line[128];
    const int length = std::snprintf(line, sizeof(line), "%.3f %s\n",
                                     static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart),
                                     what);
    // OPEN_ALWAYS creates the file on first use; FILE_APPEND_DATA puts each line at its end.
    const UniqueHandle file = OwnFile(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file && length > 0)
        WriteFile(file.get(), line, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace prumo::win32
