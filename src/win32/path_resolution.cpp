#include "path_resolution.h"

#include <windows.h>

#include "handles.h"
#include "text.h"

namespace prumo::win32 {

SystemError FullPath(const std::wstring& path, std::wstring& full)
{
    // Asked with no buffer, the call gives the size including the terminating zero; filled, it
    // gives the length without it, so a length at or above needed means the result grew between
    // the two calls.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return LastError();
    std::wstring buffer(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, buffer.data(), nullptr);
    if (length == 0 || length >= needed)
        return LastError();
    buffer.resize(length);
    full = std::move(buffer);
    return {};
}

std::wstring FullPath(const std::wstring& path)
{
    std::wstring full;
    // A SystemError tests true when it holds an error, so any failure gives the empty string.
    if (FullPath(path, full))
        return {};
    return full;
}

SystemError LongPathName(const std::wstring& path, std::wstring& full)
{
    std::wstring absolute;
    if (SystemError error = FullPath(path, absolute))
        return error;
    const std::wstring form = LongFormPath(absolute);
    std::wstring buffer(form.size() + 1, L'\0');
    for (;;) {
        // A return at or above the buffer's size is the size needed, so the buffer grows and the
        // call repeats; a smaller return is the length written.
        const DWORD length = GetLongPathNameW(form.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return LastError();
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(length);
    }
    // Back from the "\\?\" form it was asked in, when it was.
    if (form != absolute) {
        // \\?\UNC\server\share goes back to \\server\share: the eight-character prefix gives way
        // to two backslashes.
        if (buffer.starts_with(L"\\\\?\\UNC\\"))
            buffer = L"\\\\" + buffer.substr(8);
        else if (buffer.starts_with(L"\\\\?\\"))
            buffer = buffer.substr(4);
    }
    full = std::move(buffer);
    return {};
}

std::wstring LongFormPath(const std::wstring& path)
{
    // Paths under MAX_PATH (260) come back as given, relative ones included; a longer path that
    // cannot be made absolute also comes back unchanged.
    if (path.size() < MAX_PATH)
        return path;
    const std::wstring full = FullPath(path);
    if (full.empty())
        return path;
    if (full.starts_with(L"\\\\?\\"))
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring FileIdentity(const std::wstring& path)
{
    // Backup semantics lets the handle open a folder as well as a file, and every sharing mode
    // keeps other holders from blocking it.
    const UniqueHandle opened = OwnFile(CreateFileW(LongFormPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | kNoImpersonation,
                                                    nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!opened || !GetFileInformationByHandle(opened.get(), &information))
        return {};
    wchar_t identity[40];
    // The volume serial takes eight hex digits, then a dash, then the 64-bit index as sixteen: 25
    // characters, within the 40 held.
    swprintf(identity, 40, L"%08lx-%08lx%08lx", information.dwVolumeSerialNumber, information.nFileIndexHigh,
             information.nFileIndexLow);
    return identity;
}

}  // namespace prumo::win32
