// Errors of the setup logic. Conditions the tool checks itself are shown as warnings by
// the caller; everything that stops an operation halfway is thrown as a SetupError, whose
// text the window shows in the application's default error box.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace prumo {

class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of the default error box: a full stop is added when the text is not empty and
// its last character comes after the full stop in the character table.
std::string DefaultErrorText(std::string_view text);

// The system's text without its trailing spaces and full stops.
std::string WithoutTrailingStops(std::string_view text);

}  // namespace prumo
