#include "files.h"

#include <sddl.h>

#include <vector>

#include "handles.h"
#include "text.h"

namespace prumo::win32 {
namespace {

// How long a move or a clean-up waits, at most, for a virus scanner or indexer that
// briefly holds the file open.
constexpr int kHeldAttempts = 10;
constexpr DWORD kHeldRetryMs = 50;

// Windows refuses to replace or rewrite a read-only file (ERROR_ACCESS_DENIED). Checking
// for it ourselves keeps that rule wherever the file system is lenient about it, and
// spares the retries for a file that will never become writable.
SystemError RefuseReadOnly(const std::wstring& target)
{
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return Error(ERROR_ACCESS_DENIED);
    return {};
}

// Retries an operation that a scanner or indexer briefly holding a file can make fail.
template <typename Operation>
DWORD WithRetries(Operation operation)
{
    for (int attempt = 1;; ++attempt) {
        const DWORD code = operation();
        const bool held = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
        if (!held || attempt == kHeldAttempts)
            return code;
        Sleep(kHeldRetryMs);
    }
}

// The temporary name is longer than its target's: past MAX_PATH it takes the \\?\ form, so
// that any target the system can write in place can also be replaced.
std::wstring TemporaryPath(const std::wstring& path)
{
    if (path.size() < MAX_PATH)
        return path;
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    if (full.starts_with(L"\\\\?\\"))
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring CurrentUserSid()
{
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return {};
    const UniqueHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return {};
    wchar_t* sid = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid))
        return {};
    const UniqueLocal<wchar_t> owned(sid);
    return sid;
}

class Win32PendingFile : public PendingFile {
public:
    Win32PendingFile(UniqueHandle handle, std::wstring temporary, std::wstring target)
        : handle_(std::move(handle)), temporary_(std::move(temporary)), target_(std::move(target))
    {
    }

    ~Win32PendingFile() override
    {
        handle_.reset();
        if (!replaced_)
            WithRetries([&] { return DeleteFileW(temporary_.c_str()) ? ERROR_SUCCESS : GetLastError(); });
    }

    SystemError Write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
            DWORD written = 0;
            if (!WriteFile(handle_.get(), bytes.data(), chunk, &written, nullptr))
                return LastError();
            bytes.remove_prefix(written);
        }
        return {};
    }

    SystemError Finish() override
    {
        if (!FlushFileBuffers(handle_.get()))
            return LastError();
        if (!CloseHandle(handle_.release()))
            return LastError();
        return {};
    }

    SystemError Replace() override
    {
        if (SystemError refused = RefuseReadOnly(target_))
            return refused;
        const DWORD code = WithRetries([&] {
            return MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                       ? ERROR_SUCCESS
                       : GetLastError();
        });
        if (code != ERROR_SUCCESS)
            return Error(code);
        replaced_ = true;
        return {};
    }

private:
    UniqueHandle handle_;
    std::wstring temporary_;
    std::wstring target_;
    bool replaced_ = false;
};

}  // namespace

std::wstring PrivateKeySddl()
{
    return L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;" + CurrentUserSid() + L")";
}

bool Win32FileSystem::FileExists(const std::string& path)
{
    const std::wstring wide = Widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return true;
    // A link counts only when what it points to opens.
    const UniqueHandle target = OwnFile(CreateFileW(wide.c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return target != nullptr;
}

SystemError Win32FileSystem::CheckReplaceable(const std::string& path)
{
    const std::wstring wide = Widen(path);
    if (SystemError refused = RefuseReadOnly(wide))
        return refused;
    // Replacing a file opens it for deletion while sharing everything: a program that holds
    // it without sharing deletion makes that open fail, as it would make the replace fail.
    const DWORD code = WithRetries([&] {
        const UniqueHandle file = OwnFile(CreateFileW(wide.c_str(), DELETE,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return file ? ERROR_SUCCESS : GetLastError();
    });
    // A missing file, or folder, is not in the way; creating its replacement says the rest.
    if (code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        return {};
    return Error(code);
}

SystemError Win32FileSystem::FullFolderPath(const std::string& folder, std::string& full)
{
    const std::wstring wide = Widen(folder);
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return LastError();
    std::wstring buffer(needed, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), needed, buffer.data(), nullptr);
    if (length == 0 || length >= needed)
        return LastError();
    buffer.resize(length);
    full = Narrow(buffer);
    return {};
}

SystemError Win32FileSystem::Create(const std::string& target, Protection protection,
                                    std::unique_ptr<PendingFile>& file)
{
    const std::wstring wideTarget = Widen(target);
    if (SystemError refused = RefuseReadOnly(wideTarget))
        return refused;

    SECURITY_ATTRIBUTES security{sizeof(security), nullptr, FALSE};
    UniqueLocal<void> descriptor;
    if (protection == Protection::PrivateKey) {
        PSECURITY_DESCRIPTOR raw = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(PrivateKeySddl().c_str(), SDDL_REVISION_1, &raw,
                                                                  nullptr))
            return LastError();
        descriptor.reset(raw);
        security.lpSecurityDescriptor = raw;
    }

    // The new file sits beside its target, so that moving it over the target is a rename
    // on the same volume.
    const std::wstring stem = wideTarget + L"." + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (int attempt = 0;; ++attempt) {
        std::wstring temporary = TemporaryPath(stem + std::to_wstring(attempt) + L".tmp");
        UniqueHandle handle = OwnFile(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (handle) {
            file = std::make_unique<Win32PendingFile>(std::move(handle), std::move(temporary), wideTarget);
            return {};
        }
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS || attempt == 100)
            return Error(code);
    }
}

}  // namespace prumo::win32
