/*
 * Maps an error code of the profile file to the text it is shown with. Only the invalid-file-name
 * text is filled in with the profile path, and a code without its own text is shown by its number.
 */
#include "profile_errors.h"

#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {

std::string ProfileErrorText(ErrorCode code, std::string_view profilePath)
{
    switch (code) {
    case kFileNotFound: return texts::kIoFileNotFound;
    case kInvalidFileName: return FillIn(texts::kIoInvalidFileName, {profilePath});
    case kTooManyOpenFiles: return texts::kIoTooManyOpenFiles;
    case kAccessDenied: return texts::kIoAccessDenied;
    case kReadBeyondEnd: return texts::kIoReadBeyondEnd;
    case kDiskFull: return texts::kIoDiskFull;
    case kInvalidNumeric: return texts::kIoInvalidNumeric;
    default: return FillIn(texts::kIoError, {std::to_string(code)});
    }
}

}  // namespace prumo
