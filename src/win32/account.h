// Who and where the process runs: the account, and the session.
#pragma once

#include <string>

namespace prumo::win32 {

// True for the LocalSystem account (SYSTEM), as deployment agents and start-up scripts run.
bool RunningAsLocalSystem();

// The SID of the account the process runs as, in its string form ("S-1-5-21-..."); empty
// when it cannot be read.
std::wstring CurrentUserSid();

// True in session 0, where services run and nobody sees a window.
bool InServiceSession();

}  // namespace prumo::win32
