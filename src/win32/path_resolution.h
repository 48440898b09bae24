// Paths as the system resolves them: made absolute, in the long form past MAX_PATH, and the
// identity of the file or folder a path names, whatever its spelling.
#pragma once

#include <windows.h>

#include <string>

#include "setup/text/errors.h"

namespace prumo::win32 {

// What every open of a path adds to its flags: should the path name a pipe, the server at its
// other end may only identify this process's account, never act as it.
inline constexpr DWORD kNoImpersonation = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

// The path made absolute against the current folder (of its drive), as GetFullPathNameW
// makes it; the system's reason when it cannot be.
SystemError FullPath(const std::wstring& path, std::wstring& full);

// The same, or empty when it cannot be made absolute.
std::wstring FullPath(const std::wstring& path);

// The full path with every short (8.3) name replaced by its long one (GetLongPathNameW), as
// the system reads the steps that exist; the system's reason when it cannot be.
SystemError LongPathName(const std::wstring& path, std::wstring& full);

// The path as it can be opened at any length: itself below MAX_PATH, else its absolute
// "\\?\" form ("\\?\UNC\..." for a share).
std::wstring LongFormPath(const std::wstring& path);

// The volume and file index of what the path names, as a text; empty when it cannot be
// opened. Two spellings of one file or folder (case, short names, links) give the same.
std::wstring FileIdentity(const std::wstring& path);

}  // namespace prumo::win32
