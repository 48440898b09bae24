// Time as the setup logic reaches it: its pauses and a clock for its budgets.
#pragma once

#include <cstdint>

namespace prumo {

class Pause {
public:
    virtual ~Pause() = default;
    virtual void Sleep(unsigned milliseconds) = 0;
    // Milliseconds since some fixed point, never going back: for budgets that count the
    // time other calls took too.
    virtual std::uint64_t NowMs() = 0;
};

}  // namespace prumo
