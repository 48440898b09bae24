// OpenVPN's automatic service through the Service Control Manager, and a service's own SID.
#pragma once

#include <windows.h>

#include <string>

#include "setup/ports/service.h"

namespace prumo::win32 {

class Win32AutomaticService : public AutomaticService {
public:
    explicit Win32AutomaticService(std::wstring name);
    SystemError Query(ServiceState& state) override;
    ServiceFailure SetAutomaticStart() override;
    ServiceFailure Restart(bool onlyIfRunning, unsigned stopWaitMs, unsigned runWaitMs) override;

private:
    std::wstring name_;
};

// The SID Windows gives a service's own account, NT SERVICE\<name>, as a string
// ("S-1-5-80-..."): S-1-5-80 followed by the SHA-1 of the name in capitals (UTF-16) read as
// five numbers. It needs no lookup, so a key can grant it read before the service exists.
std::wstring ServiceSid(const std::wstring& name);

}  // namespace prumo::win32
