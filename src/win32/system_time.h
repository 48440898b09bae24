// The fixed pause of a save, taken on the calling thread without processing messages.
#pragma once

#include "setup/clock.h"

namespace prumo::win32 {

class Win32Pause : public Pause {
public:
    void Sleep(unsigned milliseconds) override;
    std::uint64_t NowMs() override;
};

}  // namespace prumo::win32
