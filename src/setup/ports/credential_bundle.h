// The site's credential bundle: items 1 to 24, each the exact bytes of one file.
#pragma once

#include <cstddef>
#include <string>

namespace prumo {

// An item of the credential bundle, as read.
struct BundleItem {
    enum class Status { Found, Missing, TooLarge, NotAFile };
    Status status = Status::Missing;
    std::string bytes;  // when found
};

class CredentialBundle {
public:
    virtual ~CredentialBundle() = default;
    // The exact bytes of item 1 to 24, unless the bundle lacks it, it holds more than
    // `limit` bytes, or it is not a file on a disk (a pipe, a device): then it is not read.
    // Throws SetupError for an item that is there but cannot be read.
    virtual BundleItem Read(int item, std::size_t limit) = 0;
    // The folder the items are read from, as the texts name it.
    virtual std::string Folder() = 0;
};

}  // namespace prumo
