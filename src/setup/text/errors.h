// Errors of the setup logic. A system call that fails gives a SystemError, captured where it
// happened. Conditions the tool checks itself are shown as warnings by the caller; everything
// that stops an operation halfway is thrown as a SetupError, whose text the window shows in
// the application's default error box.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace prumo {

// The system's own error codes; 0 means success.
using ErrorCode = std::uint32_t;

// A system error: its code and the system's text for it.
struct SystemError {
    ErrorCode code = 0;
    std::string text;

    explicit operator bool() const { return code != 0; }
};

class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of the default error box: a full stop is added when the text is not empty and
// its last character comes after the full stop in the character table.
std::string DefaultErrorText(std::string_view text);

}  // namespace prumo
