#include "file_system_win32.h"

#include <sddl.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "account.h"
#include "handles.h"
#include "path_resolution.h"
#include "service_win32.h"
#include "setup/changes/automatic_service.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"
#include "test_hooks.h"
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

DWORD Move(const std::wstring& from, const std::wstring& to, DWORD flags = MOVEFILE_REPLACE_EXISTING)
{
    return WithRetries([&] {
        return MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS : GetLastError();
    });
}

DWORD Delete(const std::wstring& path)
{
    return WithRetries([&] { return DeleteFileW(path.c_str()) ? ERROR_SUCCESS : GetLastError(); });
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Why the file could not be replaced now; nothing when it can be, or does not exist.
SystemError ReplaceableNow(const std::wstring& path)
{
    if (SystemError refused = RefuseReadOnly(path))
        return refused;
    // Replacing a file opens it for deletion while sharing everything: a program that holds
    // it without sharing deletion makes that open fail, as it would make the replace fail.
    const DWORD code = WithRetries([&] {
        const UniqueHandle file = OwnFile(CreateFileW(path.c_str(), DELETE,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | kNoImpersonation, nullptr));
        return file ? ERROR_SUCCESS : GetLastError();
    });
    // A missing file, or folder, is not in the way; creating its replacement says the rest.
    if (code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        return {};
    return Error(code);
}

class Win32NewFile : public NewFile {
public:
    explicit Win32NewFile(UniqueHandle handle) : handle_(std::move(handle)) {}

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

private:
    UniqueHandle handle_;
};

// The lock of a folder's saves: a file in the folder itself, opened with no sharing and deleted
// when its handle closes. Only those who can create files in the installation's config
// folder (administrators and SYSTEM, as the installer leaves it) can hold it; any spelling of
// the folder's path meets the same file; and a holder that dies leaves it free at once.
class FileLock : public FolderLock {
public:
    explicit FileLock(UniqueHandle file) : file_(std::move(file)) {}

private:
    UniqueHandle file_;
};

constexpr wchar_t kLockName[] = L"Prumo.lock";

// The lock's and the journal's rights: SYSTEM and Administrators alone, nothing inherited.
constexpr wchar_t kAdministratorsOnlySddl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";
constexpr DWORD kLockPollMs = 50;

}  // namespace

std::wstring PrivateKeySddl(const Protection& protection)
{
    std::wstring reader = L"BU";
    if (protection.kind != Protection::Kind::PrivateKeyForEveryUser)
        reader = protection.reader.empty() ? CurrentUserSid() : Widen(protection.reader);
    std::wstring sddl = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;" + reader + L")";
    if (protection.kind == Protection::Kind::PrivateKeyForService)
        sddl += L"(A;;FR;;;" + ServiceSid(Widen(kServiceName)) + L")";
    return sddl;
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
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | kNoImpersonation, nullptr));
    return target != nullptr;
}

SystemError Win32FileSystem::CheckReplaceable(const std::string& path) { return ReplaceableNow(Widen(path)); }

SystemError Win32FileSystem::CheckFolder(const std::string& path)
{
    // A folder that is missing, or a file in its place, is told as creating a file in it
    // would tell it: the path is not found.
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        return Error(code == ERROR_FILE_NOT_FOUND || code == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : code);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return Error(ERROR_PATH_NOT_FOUND);
    return {};
}

SystemError Win32FileSystem::LongPath(const std::string& path, std::string& full)
{
    std::wstring wide;
    if (SystemError error = LongPathName(Widen(path), wide))
        return error;
    full = Narrow(wide);
    return {};
}

bool Win32FileSystem::OnFixedDisk(const std::string& path)
{
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\')
        return false;
    const wchar_t root[] = {static_cast<wchar_t>(path[0]), L':', L'\\', L'\0'};
    return GetDriveTypeW(root) == DRIVE_FIXED;
}

SystemError Win32FileSystem::FullFolderPath(const std::string& folder, std::string& full)
{
    std::wstring wide;
    if (SystemError error = FullPath(Widen(folder), wide))
        return error;
    full = Narrow(wide);
    return {};
}

bool Win32FileSystem::Exists(const std::string& path) { return ::prumo::win32::Exists(LongFormPath(Widen(path))); }

SystemError Win32FileSystem::Create(const std::string& target, const std::string& path, const Protection& protection,
                                    std::unique_ptr<NewFile>& file)
{
    if (SystemError refused = RefuseReadOnly(Widen(target)))
        return refused;

    SECURITY_ATTRIBUTES security{sizeof(security), nullptr, FALSE};
    UniqueLocal<void> descriptor;
    if (protection != Protection::Inherited) {
        PSECURITY_DESCRIPTOR raw = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(PrivateKeySddl(protection).c_str(), SDDL_REVISION_1, &raw,
                                                                  nullptr))
            return LastError();
        descriptor.reset(raw);
        security.lpSecurityDescriptor = raw;
    }
    UniqueHandle handle = OwnFile(CreateFileW(LongFormPath(Widen(path)).c_str(), GENERIC_WRITE, 0, &security,
                                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL | kNoImpersonation, nullptr));
    if (!handle)
        return LastError();
    file = std::make_unique<Win32NewFile>(std::move(handle));
    return {};
}

SystemError Win32FileSystem::Link(const std::string& existing, const std::string& link)
{
    if (!CreateHardLinkW(LongFormPath(Widen(link)).c_str(), LongFormPath(Widen(existing)).c_str(), nullptr))
        return LastError();
    return {};
}

SystemError Win32FileSystem::Move(const std::string& from, const std::string& to, bool replace)
{
    if (const DWORD code = ::prumo::win32::Move(LongFormPath(Widen(from)), LongFormPath(Widen(to)),
                                                replace ? MOVEFILE_REPLACE_EXISTING : 0);
        code != ERROR_SUCCESS)
        return Error(code);
    hooks::Moved(from, to);
    return {};
}

SystemError Win32FileSystem::Remove(const std::string& path)
{
    if (const DWORD code = Delete(LongFormPath(Widen(path))); code != ERROR_SUCCESS)
        return Error(code);
    return {};
}

namespace {

// The rest of an open file, at most `limit` bytes: more is ERROR_FILE_TOO_LARGE.
SystemError ReadToEnd(HANDLE file, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof(buffer), &got, nullptr))
            return LastError();
        if (got == 0)
            return {};
        bytes.append(buffer, got);
        if (bytes.size() > limit)
            return Error(ERROR_FILE_TOO_LARGE);
    }
}

}  // namespace

SystemError Win32FileSystem::Read(const std::string& path, std::string& bytes)
{
    const UniqueHandle file = OwnFile(CreateFileW(LongFormPath(Widen(path)).c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | kNoImpersonation, nullptr));
    if (!file)
        return LastError();
    return ReadToEnd(file.get(), std::numeric_limits<std::size_t>::max(), bytes);
}

SystemError Win32FileSystem::List(const std::string& folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(LongFormPath(Widen(folder + "\\*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return LastError();
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back({Narrow(found.cFileName), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search, &found));
    const DWORD code = GetLastError();
    FindClose(search);
    if (code != ERROR_NO_MORE_FILES)
        return Error(code);
    return {};
}

SystemError Win32FileSystem::Append(const std::string& path, std::string_view bytes)
{
    const UniqueHandle file = OwnFile(CreateFileW(LongFormPath(Widen(path)).c_str(), FILE_APPEND_DATA, 0, nullptr,
                                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | kNoImpersonation, nullptr));
    if (!file)
        return LastError();
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        return LastError();
    if (!FlushFileBuffers(file.get()))
        return LastError();
    hooks::Appended(path, bytes);
    return {};
}

SystemError Win32FileSystem::CreateProtected(const std::string& path, std::string_view bytes)
{
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnlySddl, SDDL_REVISION_1, &raw, nullptr))
        return LastError();
    const UniqueLocal<void> descriptor(raw);
    SECURITY_ATTRIBUTES security{sizeof(security), raw, FALSE};
    const std::wstring wide = LongFormPath(Widen(path));
    UniqueHandle file = OwnFile(CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, 0, &security, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL | kNoImpersonation, nullptr));
    if (!file)
        return LastError();
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        !FlushFileBuffers(file.get())) {
        // Made just now, and holding less than asked: it goes again, by its handle.
        const SystemError error = LastError();
        FILE_DISPOSITION_INFO remove{TRUE};
        SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof(remove));
        return error;
    }
    hooks::Appended(path, bytes);
    return {};
}

LockResult Win32FileSystem::Lock(const std::string& folder, unsigned timeoutMs, std::unique_ptr<FolderLock>& held)
{
    const std::wstring path = LongFormPath(Widen(folder) + L"\\" + kLockName);
    // Nobody else may open the lock: a user holding it open would keep every save waiting.
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnlySddl, SDDL_REVISION_1, &raw, nullptr))
        return {LockStatus::Failed, LastError()};
    const UniqueLocal<void> descriptor(raw);
    SECURITY_ATTRIBUTES security{sizeof(security), raw, FALSE};
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        UniqueHandle file = OwnFile(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, &security,
                                                OPEN_ALWAYS,
                                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | kNoImpersonation,
                                                nullptr));
        if (file) {
            held = std::make_unique<FileLock>(std::move(file));
            return {LockStatus::Held, {}};
        }
        const DWORD code = GetLastError();
        // A folder under the lock's name is no lock anybody holds: waiting would never end.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return {LockStatus::Failed, {ERROR_DIRECTORY, FillIn(texts::kLockIsAFolder, {Narrow(path)})}};
        // Held by another save; or just let go, the file still being deleted, which Windows
        // tells as access denied. Denied with no file there is the folder refusing us.
        const bool another = code == ERROR_SHARING_VIOLATION || code == ERROR_DELETE_PENDING ||
                             (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES);
        if (!another)
            return {LockStatus::Failed, Error(code)};
        if (GetTickCount64() >= deadline)
            return {LockStatus::Busy, {}};
        Sleep(kLockPollMs);
    }
}

SystemError Win32FileSystem::ReadOwn(const std::string& path, std::size_t limit, std::string& bytes)
{
    const UniqueHandle file = OwnFile(CreateFileW(LongFormPath(Widen(path)).c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | kNoImpersonation,
                                                  nullptr));
    if (!file)
        return LastError();
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information))
        return LastError();
    // A link or junction planted under the name is not followed, nor is a second name.
    if ((information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        information.nNumberOfLinks > 1)
        return Error(ERROR_CANT_ACCESS_FILE);
    if ((static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow) > limit)
        return Error(ERROR_FILE_TOO_LARGE);
    return ReadToEnd(file.get(), limit, bytes);
}

std::string Win32FileSystem::Identity(const std::string& path) { return Narrow(FileIdentity(Widen(path))); }

std::string ProcessTag() { return std::to_string(GetCurrentProcessId()); }

}  // namespace prumo::win32
