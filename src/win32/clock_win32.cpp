/*
 * Gives the save its time sources: a blocking pause traced before and after, the millisecond tick
 * count, and the current UTC time as seconds since 1970 converted from a FILETIME.
 */
#include "clock_win32.h"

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

UtcSeconds Win32Calendar::NowUtc()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return UtcSecondsOf(now);
}

UtcSeconds UtcSecondsOf(const FILETIME& time)
{
    constexpr std::int64_t kTicksASecond = 10'000'000;
    constexpr std::int64_t kFrom1601To1970 = 11'644'473'600;  // seconds
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    // Whole seconds, sub-second ticks dropped: 116444736000000000 ticks gives 11644473600 −
    // 11644473600 = 0, which is 1970-01-01.
    return ticks / kTicksASecond - kFrom1601To1970;
}

}  // namespace prumo::win32
