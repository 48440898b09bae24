/*
 * Maps a role to the bundle items and file names of its own credentials.
 */
#include "roles.h"

namespace prumo {

std::vector<CredentialFile> RoleCredentials(bool server, const std::string& clientId, std::int32_t credentialIndex)
{
    if (server)
        return {{2, "dh4096.pem", false}, {3, "server.crt", false}, {4, "server.key", true}};
    // Client certificate is item tag, key tag + 1: Cliente4, tag 11, takes items 11 and 12.
    return {{credentialIndex, clientId + ".crt", false}, {credentialIndex + 1, clientId + ".key", true}};
}

}  // namespace prumo
