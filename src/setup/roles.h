// The eleven options of the role group: the server and the ten fixed clients.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prumo {

struct RoleOption {
    std::string_view name;     // control name, e.g. "rbC4"
    std::string_view caption;  // e.g. "Cliente4"
    std::int32_t tag;          // 0 for the server, 2n + 3 for client n
};

inline constexpr std::size_t kServerOption = 0;

inline constexpr std::array<RoleOption, 11> kRoleOptions{{
    {"rbServidor", "Servidor", 0},
    {"rbC1", "Cliente1", 5},
    {"rbC2", "Cliente2", 7},
    {"rbC3", "Cliente3", 9},
    {"rbC4", "Cliente4", 11},
    {"rbC5", "Cliente5", 13},
    {"rbC6", "Cliente6", 15},
    {"rbC7", "Cliente7", 17},
    {"rbC8", "Cliente8", 19},
    {"rbC9", "Cliente9", 21},
    {"rbC10", "Cliente10", 23},
}};

// The role a save works for. A client is known by its identifier ("cliente3") and its
// credential index (the number of its certificate item; the key is the next number).
struct Role {
    bool server = false;
    std::string idCliente;
    std::int32_t tag = 0;

    bool operator==(const Role&) const = default;
};

// Lower-cases A to Z only, leaving every other byte as it is.
std::string AsciiLower(std::string_view text);

// One credential file of a role: which bundle item, and its name in the config folder.
struct CredentialFile {
    int item;
    std::string fileName;
    bool privateKey;
};

// The role's own items, placed after item 1 (the CA, "ca.crt"), which every role gets.
std::vector<CredentialFile> RoleCredentials(bool server, const std::string& idCliente, std::int32_t tag);

}  // namespace prumo
