#include "bundle.h"

#include <windows.h>

#include <optional>

#include "files.h"
#include "handles.h"
#include "program.h"
#include "setup/errors.h"
#include "setup/fill_in.h"
#include "setup/texts.h"
#include "text.h"

namespace prumo::win32 {

namespace {

// The folder made absolute now, as the open-file dialog moves the current folder later; as
// it is when it cannot be.
std::wstring Absolute(const std::wstring& folder)
{
    std::string full;
    if (Win32FileSystem().FullFolderPath(Narrow(folder), full))
        return folder;
    return Widen(full);
}

// The environment variable's value, or nothing when it is not set or empty.
std::optional<std::wstring> EnvironmentValue(const wchar_t* name)
{
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed <= 1)
        return std::nullopt;
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    if (length == 0 || length >= needed)
        return std::nullopt;
    value.resize(length);
    return value;
}

}  // namespace

std::wstring BundleFolder(const std::optional<std::string>& named)
{
    if (named)
        return Absolute(Widen(*named));
    if (const std::optional<std::wstring> value = EnvironmentValue(kBundleVariable))
        return Absolute(*value);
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
        throw SetupError(FillIn(texts::kCannotOpenFile, {Narrow(path), WithoutTrailingStops(ErrorText(code))}));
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
            throw SetupError(FillIn(texts::kCannotReadFile, {Narrow(path), WithoutTrailingStops(LastError().text)}));
        if (got == 0)
            return {BundleItem::Status::Found, std::move(bytes)};
        bytes.append(buffer, got);
        if (bytes.size() > limit)
            return {BundleItem::Status::TooLarge, {}};
    }
}

}  // namespace prumo::win32
