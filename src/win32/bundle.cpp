#include "bundle.h"

#include <windows.h>

#include "files.h"
#include "handles.h"
#include "program.h"
#include "setup/errors.h"
#include "setup/texts.h"
#include "text.h"

namespace prumo::win32 {

std::wstring BundleFolder()
{
    const DWORD needed = GetEnvironmentVariableW(kBundleVariable, nullptr, 0);
    if (needed > 1) {
        std::wstring value(needed, L'\0');
        const DWORD length = GetEnvironmentVariableW(kBundleVariable, value.data(), needed);
        if (length > 0 && length < needed) {
            value.resize(length);
            // Made absolute now: the open-file dialog moves the current folder later.
            std::string full;
            if (!Win32FileSystem().FullFolderPath(Narrow(value), full))
                return Widen(full);
            return value;
        }
    }
    const std::wstring module = ModulePath();
    return module.substr(0, module.find_last_of(L'\\') + 1) + L"credenciais";
}

BundleItem FolderBundle::Read(int item, std::size_t limit)
{
    const std::wstring path = folder_ + L"\\" + std::to_wstring(item) + L".pem";
    const UniqueHandle file = OwnFile(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return {BundleItem::Status::Missing, {}};
        throw SetupError(texts::CannotOpenFile(Narrow(path), WithoutTrailingStops(ErrorText(code))));
    }
    // Too large is told from the size, without reading it; a file that grows meanwhile is
    // caught by the count below.
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) && static_cast<unsigned long long>(size.QuadPart) > limit)
        return {BundleItem::Status::TooLarge, {}};

    std::string bytes;
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr))
            throw SetupError(texts::CannotReadFile(Narrow(path), WithoutTrailingStops(LastError().text)));
        if (got == 0)
            return {BundleItem::Status::Found, std::move(bytes)};
        bytes.append(buffer, got);
        if (bytes.size() > limit)
            return {BundleItem::Status::TooLarge, {}};
    }
}

}  // namespace prumo::win32
