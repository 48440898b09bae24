// The texts a failure of the profile file is shown with.
#pragma once

#include <string>
#include <string_view>

#include "setup/text/errors.h"

namespace prumo {

// Error codes of the profile file that have a text of their own: the system's (2 to 5) and
// the runtime's (100 and up); every other code is shown by its number.
enum IoErrorCode : ErrorCode {
    kFileNotFound = 2,
    kInvalidFileName = 3,  // also a path too long to open
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kReadBeyondEnd = 100,
    kDiskFull = 101,
    kInvalidNumeric = 106,
};

// The text of a failure of the profile file, from its error code.
std::string ProfileErrorText(ErrorCode code, std::string_view profilePath);

}  // namespace prumo
