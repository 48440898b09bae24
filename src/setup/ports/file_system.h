// The file system as the setup logic reaches it: the existence tests, new files and the
// renames, links and journal a set of them goes in with, and the lock of a folder's saves.
// Paths are UTF-8.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/text/errors.h"

namespace prumo {

// A new file being written; it replaces nothing by itself (see FileSet).
class NewFile {
public:
    virtual ~NewFile() = default;
    virtual SystemError Write(std::string_view bytes) = 0;
    // Flushes the data to the disk and closes the file.
    virtual SystemError Finish() = 0;
};

// A machine-wide lock, held until destroyed.
class FolderLock {
public:
    virtual ~FolderLock() = default;
};

enum class LockStatus { Held, Busy, Failed };

struct LockResult {
    LockStatus status = LockStatus::Failed;
    SystemError error;  // when Failed

    bool operator==(LockStatus s) const { return status == s; }
};

// An entry directly in a folder.
struct FolderEntry {
    std::string name;
    bool folder = false;
};

// Who may do what with a new file.
struct Protection {
    enum class Kind {
        Inherited,               // the folder's normal permissions
        PrivateKey,              // SYSTEM and Administrators full control, one account read, nothing inherited
        PrivateKeyForEveryUser,  // the same, with read for every user of the machine in place of one account
        PrivateKeyForService,    // as PrivateKey, with read for OpenVPN's automatic service too (NT SERVICE\OpenVPNService)
    };
    Kind kind = Kind::Inherited;
    // For PrivateKey and PrivateKeyForService: the SID of the account that reads it
    // ("S-1-5-21-..."); empty for the account this process runs as.
    std::string reader;

    static const Protection Inherited;
    static const Protection PrivateKey;
    static const Protection PrivateKeyForEveryUser;
    static const Protection PrivateKeyForService;
    static Protection PrivateKeyReadBy(std::string sid) { return {Kind::PrivateKey, std::move(sid)}; }

    bool operator==(const Protection&) const = default;
};

constinit inline const Protection Protection::Inherited{Protection::Kind::Inherited, {}};
constinit inline const Protection Protection::PrivateKey{Protection::Kind::PrivateKey, {}};
constinit inline const Protection Protection::PrivateKeyForEveryUser{Protection::Kind::PrivateKeyForEveryUser, {}};
constinit inline const Protection Protection::PrivateKeyForService{Protection::Kind::PrivateKeyForService, {}};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // True when the path names an entry that is not a folder; a link counts only when its
    // target opens for reading. Never fails.
    virtual bool FileExists(const std::string& path) = 0;
    // Why an existing file could not be replaced now (read-only, or held open by a program
    // that does not share it for deletion); nothing when it can be, or does not exist.
    virtual SystemError CheckReplaceable(const std::string& path) = 0;
    // Why the path does not name a folder that exists; nothing when it does.
    virtual SystemError CheckFolder(const std::string& path) = 0;
    // The folder made absolute against the current folder (of its drive).
    virtual SystemError FullFolderPath(const std::string& folder, std::string& full) = 0;
    // The full path in its long form: every short (8.3) name of an existing step replaced by its
    // long name, as the system reads them; fails where a step cannot be read.
    virtual SystemError LongPath(const std::string& path, std::string& full) = 0;
    // Whether the drive of a path of the form "X:\..." is a fixed disk of this machine: not a
    // network drive, a removable one or a CD.
    virtual bool OnFixedDisk(const std::string& path) = 0;
    // Whether anything, file or folder, is at the path.
    virtual bool Exists(const std::string& path) = 0;
    // Creates the new file `path`, which must not exist yet, that will replace `target`;
    // refused when the target could not be replaced (read-only). On failure `file` stays
    // empty.
    virtual SystemError Create(const std::string& target, const std::string& path, const Protection& protection,
                               std::unique_ptr<NewFile>& file) = 0;
    // A second name for an existing file, where the volume has hard links.
    virtual SystemError Link(const std::string& existing, const std::string& link) = 0;
    // Renames a file on its volume, written through to the disk; over an existing `to` only
    // when `replace`.
    virtual SystemError Move(const std::string& from, const std::string& to, bool replace) = 0;
    virtual SystemError Remove(const std::string& path) = 0;
    // Reads a small file whole.
    virtual SystemError Read(const std::string& path, std::string& bytes) = 0;
    // Reads a small file of the tool's own whole: not through a link or junction, and not when
    // it holds more than `limit` bytes.
    virtual SystemError ReadOwn(const std::string& path, std::size_t limit, std::string& bytes) = 0;
    // What identifies the file or folder at the path whatever its spelling (its volume and
    // index on it); empty when it cannot be opened.
    virtual std::string Identity(const std::string& path) = 0;
    // The entries directly in a folder, "." and ".." left out.
    virtual SystemError List(const std::string& folder, std::vector<FolderEntry>& entries) = 0;
    // Appends to a file, creating it, and flushes the bytes to the disk.
    virtual SystemError Append(const std::string& path, std::string_view bytes) = 0;
    // Creates a file that must not be there yet with the bytes, flushed to the disk, that only
    // SYSTEM and Administrators may open (a journal).
    virtual SystemError CreateProtected(const std::string& path, std::string_view bytes) = 0;
    // Takes the machine-wide lock of the saves into `folder`, waiting at most `timeoutMs`
    // for another holder. A holder that died leaves it free; only SYSTEM and Administrators may
    // open the lock.
    virtual LockResult Lock(const std::string& folder, unsigned timeoutMs, std::unique_ptr<FolderLock>& held) = 0;
};

}  // namespace prumo
