// Where a save puts its files: the configuration folder of the installation root.
#pragma once

#include <string>
#include <string_view>

namespace prumo {

// "server.ovpn", or the client identifier followed by ".ovpn".
std::string ProfileFileName(bool server, std::string_view clientId);

// The profile's name without its extension ("cliente3" of "cliente3.ovpn"): what OpenVPN GUI
// calls the connection, and its log.
std::string ProfileBaseName(std::string_view profile);

// A file of the configuration folder: root, "\config\", name.
std::string ConfigFilePath(std::string_view root, std::string_view fileName);

}  // namespace prumo
