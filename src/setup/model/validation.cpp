#include "validation.h"

#include <string_view>

#include "installation.h"
#include "paths.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number from 1 to 65535 in ASCII digits. Anything else could smuggle arguments or
// directives into the profile.
bool IsValidPort(std::string_view text)
{
    text = TrimSpaces(text);
    if (text.empty())
        return false;
    unsigned long value = 0;
    for (char c : text) {
        if (!IsAsciiDigit(c))
            return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535)
            return false;
    }
    return value >= 1;
}

// A host name, an IPv4 or an IPv6 literal: letters, digits and . - _ : only.
bool IsValidAddress(std::string_view text)
{
    text = TrimSpaces(text);
    if (text.empty() || text.size() > 253)
        return false;
    for (char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !IsAsciiDigit(c) && c != '.' && c != '-' && c != '_' && c != ':')
            return false;
    }
    return true;
}

// No Windows file name holds a double quote or a control character; in the log-on command
// they could close the quoted path and start another program.
bool IsPlainPath(std::string_view path)
{
    for (char c : path) {
        if (c == '"' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

}  // namespace

const char* SaveProblem(const SetupState& state, FileSystem& files)
{
    const bool filled = !state.executablePath.empty() && !state.port.empty() &&
                        (state.ServerChecked() || (!state.serverAddress.empty() && !state.clientId.empty()));
    if (!filled)
        return texts::kFillEverything;
    if (FileNamePart(state.executablePath) != kExecutableName || !IsPlainPath(state.executablePath))
        return texts::kWrongExecutable;
    if (!IsValidPort(state.port))
        return texts::kBadPort;
    if (!state.ServerChecked() && !IsValidAddress(state.serverAddress))
        return texts::kBadAddress;
    // The executable is started at every log-on and by the save: it must be a program that
    // is there, named by a full path no matter which folder is current.
    if (Utf16Length(state.executablePath) > kMaxPath)
        return texts::kExecutablePathTooLong;
    if (!IsFullPath(state.executablePath) || !files.FileExists(state.executablePath))
        return texts::kExecutableNotFound;
    return nullptr;
}

std::optional<Role> ValidateForSave(const SetupState& state, FileSystem& files, MessageBoxes& messages)
{
    if (const char* problem = SaveProblem(state, files)) {
        messages.Show(MessageKind::Warning, problem);
        return std::nullopt;
    }
    if (state.ServerChecked())
        return Role{true, {}, 0};
    return Role{false, state.clientId, state.credentialIndex};
}

}  // namespace prumo
