// UTF-8 inside, UTF-16 at the Win32 calls; and the system's text for an error code.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "setup/platform.h"

namespace prumo::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's message for a Windows error code, without its line break.
std::string ErrorText(DWORD code);

// A SystemError for `code`, with its text captured now.
SystemError Error(DWORD code);

// A SystemError for GetLastError(); call it right after the call that failed.
SystemError LastError();

// The application's title: the executable's name without its folder, cut at its first
// ".", the first character as it is and the rest lower-cased ("Prumo" for Prumo.exe).
std::wstring ApplicationTitle(std::wstring_view modulePath);
std::wstring ApplicationTitle();

// The full path of the running executable.
std::wstring ModulePath();

}  // namespace prumo::win32
