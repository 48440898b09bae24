// UTF-8 inside, UTF-16 at the Win32 calls; and the system's text for an error code.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "setup/text/errors.h"

namespace prumo::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's message for a Windows error code, without its line break.
std::string ErrorText(DWORD code);

// A SystemError for `code`, with its text captured now.
SystemError Error(DWORD code);

// A SystemError for GetLastError(); call it right after the call that failed.
SystemError LastError();

}  // namespace prumo::win32
