/*
 * Converts between the UTF-8 used inside the program and the UTF-16 of the Win32 calls, and turns
 * a Windows error code into the system's message text or a SystemError.
 */
#include "text.h"

#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo::win32 {

std::wstring Widen(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // The first call, with no buffer, only measures; the size is passed explicitly, so no
    // terminator is counted or written.
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
    return wide;
}

std::string Narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int size = static_cast<int>(utf16.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

std::string ErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // On failure nothing is allocated and there is nothing to free.
    if (length == 0)
        return FillIn(texts::kUnknownSystemError, {std::to_string(code)});
    std::wstring_view text(buffer, length);
    // Trims only the trailing CR, LF and spaces, so "Access is denied.\r\n" becomes "Access is
    // denied.".
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    // Converts before LocalFree, because `text` views the system's buffer.
    std::string narrow = Narrow(text);
    LocalFree(buffer);
    return narrow;
}

SystemError Error(DWORD code) { return SystemError{code, ErrorText(code)}; }

SystemError LastError() { return Error(GetLastError()); }

}  // namespace prumo::win32
