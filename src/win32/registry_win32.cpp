#include "registry_win32.h"

#include <windows.h>

#include "account.h"
#include "handles.h"
#include "test_hooks.h"
#include "text.h"

namespace prumo::win32 {
namespace {

// A hive's root key: HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, or another account's hive
// under HKEY_USERS, opened by its SID. That one is there only while it is loaded (its account
// logged on); nothing is ever created in its place. Registry calls return their error code
// rather than setting the last error.
class HiveRoot {
public:
    explicit HiveRoot(const Hive& hive)
    {
        switch (hive.root) {
        case Hive::Root::CurrentUser: key_ = HKEY_CURRENT_USER; break;
        case Hive::Root::LocalMachine: key_ = HKEY_LOCAL_MACHINE; break;
        case Hive::Root::LocalMachine32:
            key_ = HKEY_LOCAL_MACHINE;
            view_ = KEY_WOW64_32KEY;
            break;
        case Hive::Root::Users: {
            // A SID is one key name: empty, or with a backslash, it would name HKEY_USERS itself
            // or a key inside another hive.
            if (hive.account.empty() || hive.account.find('\\') != std::string::npos) {
                status_ = ERROR_INVALID_PARAMETER;
                break;
            }
            HKEY raw = nullptr;
            status_ = RegOpenKeyExW(HKEY_USERS, Widen(hive.account).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &raw);
            if (status_ == ERROR_SUCCESS) {
                owned_.reset(raw);
                key_ = raw;
            }
            break;
        }
        }
    }

    HKEY key() const { return key_; }
    LSTATUS status() const { return status_; }
    // The registry view keys under it are opened in: the native one, or 32-bit programs'.
    REGSAM view() const { return view_; }

private:
    UniqueKey owned_;
    HKEY key_ = nullptr;
    LSTATUS status_ = ERROR_SUCCESS;
    REGSAM view_ = KEY_WOW64_64KEY;
};

// Opens, creating it if needed, a key for setting values.
LSTATUS CreateForValues(const Hive& hive, const std::string& key, UniqueKey& opened)
{
    const HiveRoot root(hive);
    if (root.status() != ERROR_SUCCESS)
        return root.status();
    HKEY raw = nullptr;
    const LSTATUS status = RegCreateKeyExW(root.key(), Widen(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_SET_VALUE | root.view(), nullptr, &raw, nullptr);
    opened.reset(status == ERROR_SUCCESS ? raw : nullptr);
    return status;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> Win32Registry::ReadStrings(const Hive& hive, const std::string& key)
{
    std::vector<std::pair<std::string, std::string>> values;
    const HiveRoot root(hive);
    HKEY raw = nullptr;
    if (root.status() != ERROR_SUCCESS ||
        RegOpenKeyExW(root.key(), Widen(key).c_str(), 0, KEY_QUERY_VALUE | root.view(), &raw) != ERROR_SUCCESS)
        return values;
    const UniqueKey opened(raw);
    DWORD longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return values;
    std::wstring name(longestName + 1, L'\0');
    std::wstring data(longestData / sizeof(wchar_t) + 2, L'\0');
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataBytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        DWORD type = 0;
        const LSTATUS status = RegEnumValueW(raw, index, name.data(), &nameLength, nullptr, &type,
                                             reinterpret_cast<BYTE*>(data.data()), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        // Stored strings need not end with their zero; the data size says where they end.
        std::wstring_view text(data.data(), dataBytes / sizeof(wchar_t));
        text = text.substr(0, text.find(L'\0'));
        values.emplace_back(Narrow(std::wstring_view(name.data(), nameLength)), Narrow(text));
    }
    return values;
}

// Checked without creating anything: the key opened for setting values, or, where it is
// missing, the nearest key above it that is there opened for creating keys under it. Another
// account's hive that is not loaded fails as not found.
RegistryFailure Win32Registry::CheckWritable(const Hive& hive, const std::string& key)
{
    const HiveRoot root(hive);
    if (root.status() != ERROR_SUCCESS)
        return {RegistryFailure::Step::CreateKey, Error(static_cast<DWORD>(root.status()))};
    std::wstring path = Widen(key);
    REGSAM access = KEY_SET_VALUE;
    for (;;) {
        HKEY raw = nullptr;
        const LSTATUS status = RegOpenKeyExW(root.key(), path.c_str(), 0, access | root.view(), &raw);
        if (status == ERROR_SUCCESS) {
            RegCloseKey(raw);
            return {};
        }
        if (status != ERROR_FILE_NOT_FOUND || path.empty())
            return {RegistryFailure::Step::CreateKey, Error(static_cast<DWORD>(status))};
        const std::size_t cut = path.find_last_of(L'\\');
        if (cut == 0)  // a key path cannot start with a backslash
            return {RegistryFailure::Step::CreateKey, Error(ERROR_BAD_PATHNAME)};
        path = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
        access = KEY_CREATE_SUB_KEY;
    }
}

RegistryFailure Win32Registry::SetString(const Hive& hive, const std::string& key, const std::string& name,
                                         const std::string& data)
{
    UniqueKey opened;
    if (const LSTATUS status = CreateForValues(hive, key, opened); status != ERROR_SUCCESS)
        return {RegistryFailure::Step::CreateKey, Error(static_cast<DWORD>(status))};
    const std::wstring value = Widen(data);
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));  // the terminating zero counts
    if (const LSTATUS status = RegSetValueExW(opened.get(), Widen(name).c_str(), 0, REG_SZ,
                                              reinterpret_cast<const BYTE*>(value.c_str()), bytes);
        status != ERROR_SUCCESS)
        return {RegistryFailure::Step::SetValue, Error(static_cast<DWORD>(status))};
    hooks::ValueChanged();
    return {};
}

RegistryFailure Win32Registry::DeleteValue(const Hive& hive, const std::string& key, const std::string& name)
{
    const HiveRoot root(hive);
    if (root.status() != ERROR_SUCCESS)
        return {RegistryFailure::Step::CreateKey, Error(static_cast<DWORD>(root.status()))};
    HKEY raw = nullptr;
    if (const LSTATUS status =
            RegOpenKeyExW(root.key(), Widen(key).c_str(), 0, KEY_SET_VALUE | root.view(), &raw);
        status != ERROR_SUCCESS)
        return {RegistryFailure::Step::CreateKey, Error(static_cast<DWORD>(status))};
    const UniqueKey opened(raw);
    if (const LSTATUS status = RegDeleteValueW(raw, Widen(name).c_str());
        status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return {RegistryFailure::Step::SetValue, Error(static_cast<DWORD>(status))};
    hooks::ValueChanged();
    return {};
}

bool Win32Registry::Loaded(const Hive& hive) { return HiveRoot(hive).status() == ERROR_SUCCESS; }

std::string Win32Registry::CurrentUserSid() { return Narrow(::prumo::win32::CurrentUserSid()); }

}  // namespace prumo::win32
