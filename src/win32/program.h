// The running program: where it is and what it is called.
#pragma once

#include <string>
#include <string_view>

namespace prumo::win32 {

// The full path of the running executable.
std::wstring ModulePath();

// The application's title: the executable's name without its folder, cut at its first
// ".", the first character as it is and the rest lower-cased ("Prumo" for Prumo.exe).
std::wstring ApplicationTitle(std::wstring_view modulePath);
std::wstring ApplicationTitle();

}  // namespace prumo::win32
