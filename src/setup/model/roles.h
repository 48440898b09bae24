// The eleven options of the role group: the server and the ten fixed clients.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prumo {

struct RoleOption {
    std::string_view caption;  // e.g. "Cliente4"
    std::int32_t tag;          // 0 for the server, 2n + 3 for client n: the credential index
};

inline constexpr std::size_t kServerOption = 0;

inline constexpr std::array<RoleOption, 11> kRoleOptions{{
    {"Servidor", 0},
    {"Cliente1", 5},
    {"Cliente2", 7},
    {"Cliente3", 9},
    {"Cliente4", 11},
    {"Cliente5", 13},
    {"Cliente6", 15},
    {"Cliente7", 17},
    {"Cliente8", 19},
    {"Cliente9", 21},
    {"Cliente10", 23},
}};

// The role a save works for. A client is known by its identifier ("cliente3") and its
// credential index (the number of its certificate item; the key is the next number).
struct Role {
    bool server = false;
    std::string clientId;
    std::int32_t credentialIndex = 0;

    bool operator==(const Role&) const = default;
};

// The role an option of the role group stands for.
Role RoleOfOption(const RoleOption& option);

// What a credential file holds.
enum class CredentialKind {
    Authority,     // the certificate authority's certificate (item 1, "ca.crt")
    DhParameters,  // Diffie-Hellman parameters (the server's item 2)
    Certificate,   // the role's own certificate
    PrivateKey,    // the role's own private key
};

// One credential file of a role: which bundle item, its name in the config folder, and what
// it holds.
struct CredentialFile {
    int item;
    std::string fileName;
    CredentialKind kind;
};

// The authority's certificate, which every role gets first.
CredentialFile AuthorityCredential();

// The role's own items, placed after item 1 (the CA, "ca.crt"), which every role gets.
std::vector<CredentialFile> RoleCredentials(bool server, const std::string& clientId, std::int32_t credentialIndex);

}  // namespace prumo
