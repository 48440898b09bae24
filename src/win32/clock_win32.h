// Time from the system: the fixed pause of a save, taken on the calling thread without
// processing messages; the tick count for budgets; the date in UTC.
#pragma once

#include <windows.h>

#include "setup/ports/clock.h"

namespace prumo::win32 {

class Win32Pause : public Pause {
public:
    void Sleep(unsigned milliseconds) override;
    std::uint64_t NowMs() override;
};

class Win32Calendar : public Calendar {
public:
    UtcSeconds NowUtc() override;
};

// A FILETIME (100 ns since 1601-01-01, UTC) as seconds since 1970-01-01.
UtcSeconds UtcSecondsOf(const FILETIME& time);

}  // namespace prumo::win32
