/*
 * Builds profile file names and their paths under an installation's config folder, using backslash
 * separators.
 */
#include "config_files.h"

namespace prumo {

std::string ProfileFileName(bool server, std::string_view clientId)
{
    // A client named "branch7" gets "branch7.ovpn".
    return server ? std::string("server.ovpn") : std::string(clientId) + ".ovpn";
}

std::string ConfigFilePath(std::string_view root, std::string_view fileName)
{
    std::string path(root);
    path += "\\config\\";
    path += fileName;
    return path;
}

}  // namespace prumo
