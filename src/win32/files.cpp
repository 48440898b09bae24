#include "files.h"

#include <sddl.h>

#include <vector>

#include "account.h"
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

// Names beside a target that are the tool's own: "<name>.<process>-<n>.tmp" for a new file
// being written, "<name>.<process>-<n>.bak" for an old file kept while a set is replaced.
std::wstring SideName(const std::wstring& target, DWORD process, int attempt, const wchar_t* extension)
{
    return target + L"." + std::to_wstring(process) + L"-" + std::to_wstring(attempt) + extension;
}

// Whether `name` is one of the side names of `targetName`, and which kind.
bool IsSideName(std::wstring_view name, std::wstring_view targetName, std::wstring_view extension)
{
    if (!name.starts_with(targetName) || !name.ends_with(extension) ||
        name.size() < targetName.size() + extension.size() + 4 || name[targetName.size()] != L'.')
        return false;
    const std::wstring_view numbers = name.substr(targetName.size() + 1, name.size() - targetName.size() - 1 - extension.size());
    const std::size_t dash = numbers.find(L'-');
    if (dash == std::wstring_view::npos || dash == 0 || dash + 1 == numbers.size())
        return false;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i != dash && (numbers[i] < L'0' || numbers[i] > L'9'))
            return false;
    }
    return true;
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
                                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return file ? ERROR_SUCCESS : GetLastError();
    });
    // A missing file, or folder, is not in the way; creating its replacement says the rest.
    if (code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        return {};
    return Error(code);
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
        if (stage_ == Stage::Written)
            Delete(temporary_);
        else if (stage_ == Stage::Replaced)
            Commit();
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
        // A target held open cannot be replaced: found before anything is linked or moved.
        if (SystemError refused = ReplaceableNow(target_))
            return refused;
        if (SystemError kept = KeepOld())
            return kept;
        // With no old file kept, the target must still be missing: one that appeared
        // meanwhile is not overwritten.
        if (const DWORD code = Move(temporary_, target_, backup_.empty() ? 0 : MOVEFILE_REPLACE_EXISTING);
            code != ERROR_SUCCESS) {
            if (!PutOldBack())
                stage_ = Stage::Replaced;  // the old file is still aside: Restore() tries again
            return Error(code);
        }
        stage_ = Stage::Replaced;
        return {};
    }

    SystemError Restore() override
    {
        if (stage_ != Stage::Replaced)
            return {};
        stage_ = Stage::Done;
        const DWORD code = backup_.empty() ? Delete(target_) : Move(backup_, target_);
        return code == ERROR_SUCCESS ? SystemError{} : Error(code);
    }

    void Commit() override
    {
        if (stage_ != Stage::Replaced)
            return;
        stage_ = Stage::Done;
        if (!backup_.empty())
            Delete(backup_);
    }

private:
    enum class Stage { Written, Replaced, Done };

    // The old target stays reachable under a side name until the set is committed: a second
    // link to it where the volume allows one, so that the target's name never goes missing,
    // or else the old file itself renamed aside.
    SystemError KeepOld()
    {
        if (GetFileAttributesW(target_.c_str()) == INVALID_FILE_ATTRIBUTES) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
                return {};
            return Error(code);
        }
        for (int attempt = 0; attempt <= 100; ++attempt) {
            const std::wstring backup = TemporaryPath(SideName(target_, GetCurrentProcessId(), attempt, L".bak"));
            if (Exists(backup))
                continue;
            if (CreateHardLinkW(backup.c_str(), target_.c_str(), nullptr)) {
                backup_ = backup;
                return {};
            }
            const DWORD linkError = GetLastError();
            if (linkError == ERROR_ALREADY_EXISTS)
                continue;
            if (const DWORD code = WithRetries([&] {
                    return MoveFileExW(target_.c_str(), backup.c_str(), MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS
                                                                                               : GetLastError();
                });
                code != ERROR_SUCCESS)
                return Error(code);
            backup_ = backup;
            movedAside_ = true;
            return {};
        }
        return Error(ERROR_FILE_EXISTS);
    }

    // After a failed move: the target as it was, and no side file. False when the old file
    // stays aside.
    bool PutOldBack()
    {
        if (backup_.empty())
            return true;
        if (movedAside_ ? Move(backup_, target_) != ERROR_SUCCESS : Delete(backup_) != ERROR_SUCCESS)
            return false;
        backup_.clear();
        return true;
    }

    UniqueHandle handle_;
    std::wstring temporary_;
    std::wstring target_;
    std::wstring backup_;  // the old target under a side name, while the set is replaced
    bool movedAside_ = false;
    Stage stage_ = Stage::Written;
};

}  // namespace

std::wstring PrivateKeySddl(Protection protection)
{
    const std::wstring reader = protection == Protection::PrivateKeyForEveryUser ? L"BU" : CurrentUserSid();
    return L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;" + reader + L")";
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

SystemError Win32FileSystem::CheckReplaceable(const std::string& path) { return ReplaceableNow(Widen(path)); }

SystemError Win32FileSystem::CheckFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastError();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return Error(ERROR_DIRECTORY);
    return {};
}

void Win32FileSystem::RemoveLeftovers(const std::string& target)
{
    const std::wstring wideTarget = Widen(target);
    const std::size_t cut = wideTarget.find_last_of(L"\\/");
    const std::wstring folder = cut == std::wstring::npos ? std::wstring() : wideTarget.substr(0, cut + 1);
    const std::wstring name = wideTarget.substr(cut == std::wstring::npos ? 0 : cut + 1);

    std::vector<std::wstring> temporaries, backups;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(TemporaryPath(wideTarget + L".*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        if (IsSideName(found.cFileName, name, L".tmp"))
            temporaries.push_back(folder + found.cFileName);
        else if (IsSideName(found.cFileName, name, L".bak"))
            backups.push_back(folder + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);

    // A save cut short between renaming the old file aside and moving the new one in left
    // the target missing: its old file goes back first. One a program holds stays.
    for (const std::wstring& backup : backups) {
        const std::wstring side = TemporaryPath(backup);
        if (!Exists(TemporaryPath(wideTarget)))
            MoveFileExW(side.c_str(), TemporaryPath(wideTarget).c_str(), MOVEFILE_WRITE_THROUGH);
        else
            DeleteFileW(side.c_str());
    }
    for (const std::wstring& temporary : temporaries)
        DeleteFileW(TemporaryPath(temporary).c_str());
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
    if (protection != Protection::Inherited) {
        PSECURITY_DESCRIPTOR raw = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(PrivateKeySddl(protection).c_str(), SDDL_REVISION_1, &raw,
                                                                  nullptr))
            return LastError();
        descriptor.reset(raw);
        security.lpSecurityDescriptor = raw;
    }

    // The new file sits beside its target, so that moving it over the target is a rename
    // on the same volume.
    for (int attempt = 0;; ++attempt) {
        std::wstring temporary = TemporaryPath(SideName(wideTarget, GetCurrentProcessId(), attempt, L".tmp"));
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
