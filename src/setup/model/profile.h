// The text of a role's OpenVPN profile.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "roles.h"

namespace prumo {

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

// Whether the bytes are the profile a save writes for the role into the installation at
// `root`, for some server address and port: the same lines, ignoring ASCII case (the paths
// in it are Windows paths, and a root may be typed in another case).
bool IsSavedProfile(std::string_view bytes, std::string_view root, const Role& role);

// What such a profile says of its peer: a client's server address, and the port.
struct SavedPeer {
    std::string address;  // empty for the server
    std::string port;
};
std::optional<SavedPeer> ReadSavedProfile(std::string_view bytes, std::string_view root, const Role& role);

}  // namespace prumo
