// Who and where the process runs: the account, and the session.
#pragma once

namespace prumo::win32 {

// True for the LocalSystem account (SYSTEM), as deployment agents and start-up scripts run.
bool RunningAsLocalSystem();

// True in session 0, where services run and nobody sees a window.
bool InServiceSession();

}  // namespace prumo::win32
