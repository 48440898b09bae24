// The OpenVPN profile of a role, and the names built from the installation root: where
// the profile and the credential files go, and how OpenVPN GUI is started with them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "machine.h"

namespace prumo {

// "server.ovpn", or the client identifier followed by ".ovpn".
std::string ProfileFileName(bool server, std::string_view clientId);

// A file of the configuration folder: root, "\config\", name.
std::string ConfigFilePath(std::string_view root, std::string_view fileName);

// The configuration folder (root, "\config") with every backslash doubled, as it stands
// inside the profile's quoted file references.
std::string EscapedConfigFolder(std::string_view root);

// Lines 1 to 15, the same for every role.
std::vector<std::string> CommonBlock();
std::vector<std::string> ServerBlock(std::string_view root, std::string_view port);
std::vector<std::string> ClientBlock(std::string_view root, std::string_view clientId,
                                     std::string_view address, std::string_view port);

// The bytes of a profile made of these lines: UTF-8, every line ended by CR LF.
std::string ProfileBytes(const std::vector<std::string>& common, const std::vector<std::string>& role);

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

// " --connect <profile>": what OpenVPN GUI is started with.
std::string LaunchParameters(bool server, std::string_view clientId);

// The log-on command: the executable in double quotes, so that a path with spaces cannot
// be taken for a shorter program, then the launch parameters.
std::string AutostartCommand(std::string_view executable, bool server, std::string_view clientId);

}  // namespace prumo
