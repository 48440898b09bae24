// Files on the real file system: the existence test, absolute folders, and new files that
// replace their targets only once complete.
#pragma once

#include <windows.h>

#include <string>

#include "setup/machine.h"

namespace prumo::win32 {

class Win32FileSystem : public FileSystem {
public:
    bool FileExists(const std::string& path) override;
    SystemError CheckReplaceable(const std::string& path) override;
    SystemError CheckFolder(const std::string& path) override;
    void RemoveLeftovers(const std::string& target) override;
    SystemError FullFolderPath(const std::string& folder, std::string& full) override;
    SystemError Create(const std::string& target, Protection protection,
                       std::unique_ptr<PendingFile>& file) override;
};

// The security descriptor of a private key file, in SDDL: protected (nothing inherited),
// full control for SYSTEM and Administrators, read for the account running the tool, or for
// the machine's Users when every account is to connect.
std::wstring PrivateKeySddl(Protection protection);

}  // namespace prumo::win32
