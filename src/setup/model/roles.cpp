/*
 * Turns a role option into a Role and lists the bundle items each role is given.
 */
#include "roles.h"

#include "setup/text/strings.h"

namespace prumo {

Role RoleOfOption(const RoleOption& option)
{
    // Tag 0 is the server, which has no client identifier or credential index.
    if (option.tag == 0)
        return {true, {}, 0};
    return {false, AsciiLower(option.caption), option.tag};
}

CredentialFile AuthorityCredential() { return {1, "ca.crt", CredentialKind::Authority}; }

std::vector<CredentialFile> RoleCredentials(bool server, const std::string& clientId, std::int32_t credentialIndex)
{
    if (server)
        return {{2, "dh4096.pem", CredentialKind::DhParameters},
                {3, "server.crt", CredentialKind::Certificate},
                {4, "server.key", CredentialKind::PrivateKey}};
    // A client takes its tag and the next number: Cliente1, tag 5, gets item 5 "cliente1.crt" and
    // item 6 "cliente1.key".
    return {{credentialIndex, clientId + ".crt", CredentialKind::Certificate},
            {credentialIndex + 1, clientId + ".key", CredentialKind::PrivateKey}};
}

}  // namespace prumo
