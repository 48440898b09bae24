// Who may change a folder or file, as its owner and access list say, as the setup logic reads
// them to decide whether it may trust what is there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/text/errors.h"

namespace prumo {

// The rights of an access entry that let an account change what is in a folder or a file, or
// who may, as Windows numbers them.
enum AccessRight : std::uint32_t {
    kWriteData = 0x2,        // a file's data; a folder: add a file
    kAppendData = 0x4,       // a file's end; a folder: add a subfolder
    kDeleteChild = 0x40,     // a folder: delete what is in it
    kDelete = 0x10000,
    kWriteDac = 0x40000,     // change the access list
    kWriteOwner = 0x80000,   // take ownership
    kGenericAll = 0x10000000,
    kGenericWrite = 0x40000000,
};
inline constexpr std::uint32_t kChangingRights =
    kWriteData | kAppendData | kDeleteChild | kDelete | kWriteDac | kWriteOwner | kGenericAll | kGenericWrite;

// An account as an access list names it: its SID ("S-1-5-32-544"), and its name for people
// ("BUILTIN\Administradores"; the SID when it cannot be looked up).
struct Trustee {
    std::string sid;
    std::string name;

    bool operator==(const Trustee&) const = default;
};

struct AccessEntry {
    Trustee trustee;
    bool allow = true;         // an allowing entry, or a denying one
    bool inheritOnly = false;  // only for what is created inside, not for the folder itself
    std::uint32_t rights = 0;  // AccessRight values, and others

    bool operator==(const AccessEntry&) const = default;
};

// A folder's or file's security, as read.
struct Security {
    Trustee owner;
    bool everyoneMayDoAll = false;  // it has no access list at all
    std::vector<AccessEntry> entries;
};

class AccessRights {
public:
    virtual ~AccessRights() = default;
    // The owner and access list of a folder or file.
    virtual SystemError Read(const std::string& path, Security& security) = 0;
    // The SID of the account this process runs as (an administrator, or SYSTEM).
    virtual std::string ThisAccountSid() = 0;
};

}  // namespace prumo
