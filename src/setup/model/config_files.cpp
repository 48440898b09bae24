/*
 * Builds the names and paths of the profile files a save writes into the installation's config
 * folder.
 */
#include "config_files.h"

namespace prumo {

std::string ProfileFileName(bool server, std::string_view clientId)
{
    return server ? std::string("server.ovpn") : std::string(clientId) + ".ovpn";
}

// With no dot, rfind gives npos and substr keeps the whole name; "a.b.ovpn" gives "a.b".
std::string ProfileBaseName(std::string_view profile) { return std::string(profile.substr(0, profile.rfind('.'))); }

std::string ConfigFilePath(std::string_view root, std::string_view fileName)
{
    std::string path(root);
    path += "\\config\\";
    path += fileName;
    return path;
}

}  // namespace prumo
