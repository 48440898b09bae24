// Time as the setup logic reaches it: its pauses, a clock for its budgets, and the date.
#pragma once

#include <cstdint>

namespace prumo {

// A moment in UTC: seconds since 1970-01-01 00:00:00.
using UtcSeconds = std::int64_t;

class Pause {
public:
    virtual ~Pause() = default;
    virtual void Sleep(unsigned milliseconds) = 0;
    // Milliseconds since some fixed point, never going back: for budgets that count the
    // time other calls took too.
    virtual std::uint64_t NowMs() = 0;
};

// The date as the machine's clock tells it.
class Calendar {
public:
    virtual ~Calendar() = default;
    virtual UtcSeconds NowUtc() = 0;
};

}  // namespace prumo
