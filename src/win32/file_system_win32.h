// Files on the real file system: the existence test, absolute folders, new files and the
// renames, links and journal a set of them goes in with, and the lock of a folder's saves.
#pragma once

#include <windows.h>

#include <string>

#include "setup/ports/file_system.h"

namespace prumo::win32 {

class Win32FileSystem : public FileSystem {
public:
    bool FileExists(const std::string& path) override;
    SystemError CheckReplaceable(const std::string& path) override;
    SystemError CheckFolder(const std::string& path) override;
    SystemError FullFolderPath(const std::string& folder, std::string& full) override;
    SystemError LongPath(const std::string& path, std::string& full) override;
    bool OnFixedDisk(const std::string& path) override;
    bool Exists(const std::string& path) override;
    SystemError Create(const std::string& target, const std::string& path, const Protection& protection,
                       std::unique_ptr<NewFile>& file) override;
    SystemError Link(const std::string& existing, const std::string& link) override;
    SystemError Move(const std::string& from, const std::string& to, bool replace) override;
    SystemError Remove(const std::string& path) override;
    SystemError Read(const std::string& path, std::string& bytes) override;
    SystemError ReadOwn(const std::string& path, std::size_t limit, std::string& bytes) override;
    std::string Identity(const std::string& path) override;
    SystemError List(const std::string& folder, std::vector<FolderEntry>& entries) override;
    SystemError Append(const std::string& path, std::string_view bytes) override;
    SystemError CreateProtected(const std::string& path, std::string_view bytes) override;
    // The lock is a file in the folder, Prumo.lock, open with no sharing and deleted when it
    // closes: every session's saves meet it, and it is free again when its holder dies.
    LockResult Lock(const std::string& folder, unsigned timeoutMs, std::unique_ptr<FolderLock>& held) override;
};

// This process's mark on the side files of its sets: its process id.
std::string ProcessTag();

// The security descriptor of a private key file, in SDDL: protected (nothing inherited),
// full control for SYSTEM and Administrators, read for the account named (by default the one
// running the tool), or for the machine's Users when every account is to connect, and for
// OpenVPN's automatic service too when it runs the role.
std::wstring PrivateKeySddl(const Protection& protection);

}  // namespace prumo::win32
