// Who and where the process runs: the account, and the session.
#pragma once

#include <windows.h>

#include <string>

namespace prumo::win32 {

// True for the LocalSystem account (SYSTEM), as deployment agents and start-up scripts run.
bool RunningAsLocalSystem();

// The SID of the account the process runs as, in its string form ("S-1-5-21-..."); empty
// when it cannot be read.
std::wstring CurrentUserSid();

// The process of the desktop's shell (Explorer), found by its desktop window (GetShellWindow)
// or else its taskbar (Wine's shell registers no desktop window, only the taskbar). 0 where no
// shell stands for the desktop (Explorer not running, session 0) or a test switched it off.
DWORD DesktopShellProcessId();

// The SID of the account the desktop's shell process runs as; empty where there is none.
std::wstring DesktopShellAccountSid();

// The SID of the account logged on to this process's session, as the session names it
// (WTSQuerySessionInformationW); empty where nobody is (session 0).
std::wstring SessionUserSid();

// The SID of the account of the person at this session's desktop: the desktop shell's, or,
// where no shell tells, the session's user. Empty when neither tells.
std::wstring DesktopAccountSid();

// "DOMAIN\name" of an account given by its SID; empty when it cannot be looked up.
std::wstring AccountName(const std::wstring& sid);

// True in session 0, where services run and nobody sees a window.
bool InServiceSession();

}  // namespace prumo::win32
