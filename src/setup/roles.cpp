#include "roles.h"

namespace prumo {

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::vector<CredentialFile> RoleCredentials(bool server, const std::string& clientId, std::int32_t credentialIndex)
{
    if (server)
        return {{2, "dh4096.pem", false}, {3, "server.crt", false}, {4, "server.key", true}};
    return {{credentialIndex, clientId + ".crt", false}, {credentialIndex + 1, clientId + ".key", true}};
}

}  // namespace prumo
