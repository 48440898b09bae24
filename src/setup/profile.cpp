/*
 * Builds the text of an OpenVPN profile: fifteen fixed lines shared by every role, then the
 * server's or client's lines, whose file references point into the installation's config folder
 * with doubled backslashes. ProfileBytes joins both blocks with CR LF.
 */
#include "profile.h"

namespace prumo {
namespace {

// Builds a quoted reference such as ca "C:\\VPN\\config\\ca.crt" from the keyword, the already
// escaped folder and the file name; the separator is written doubled to match the folder.
std::string FileReference(std::string_view keyword, std::string_view escapedFolder,
                          std::string_view fileName)
{
    std::string line(keyword);
    line += " \"";
    line += escapedFolder;
    line += "\\\\";
    line += fileName;
    line += '"';
    return line;
}

}  // namespace

std::string EscapedConfigFolder(std::string_view root)
{
    std::string escaped;
    // The "\config" suffix is appended before escaping, so its backslash is doubled too: root
    // "C:\VPN" gives "C:\\VPN\\config".
    for (char c : std::string(root) + "\\config") {
        escaped += c;
        if (c == '\\')
            escaped += '\\';
    }
    return escaped;
}

std::vector<std::string> CommonBlock()
{
    return {
        "dev tun",
        "proto tcp",
        "comp-lzo",
        "verb 3",
        "sndbuf 393216",
        "rcvbuf 393216",
        "push \"sndbuf 393216\"",
        "push \"rcvbuf 393216\"",
        "tun-mtu 1400",
        "mssfix 1360",
        "cipher AES-256-CBC",
        "persist-tun",
        "persist-key",
        "keepalive 10 30",
        "resolv-retry infinite",
    };
}

std::vector<std::string> ServerBlock(std::string_view root, std::string_view port)
{
    const std::string folder = EscapedConfigFolder(root);
    return {
        "port " + std::string(port),
        "topology subnet",
        "server 55.55.55.0 255.255.255.0",
        "ifconfig-pool-persist ipp.txt",
        "status openvpn-status.log",
        FileReference("ca", folder, "ca.crt"),
        FileReference("cert", folder, "server.crt"),
        FileReference("key", folder, "server.key"),
        FileReference("dh", folder, "dh4096.pem"),
    };
}

std::vector<std::string> ClientBlock(std::string_view root, std::string_view clientId,
                                     std::string_view address, std::string_view port)
{
    const std::string folder = EscapedConfigFolder(root);
    const std::string id(clientId);
    // The certificate and key names follow the client identifier, so cliente3 refers to
    // cliente3.crt and cliente3.key.
    return {
        "client",
        "remote " + std::string(address) + " " + std::string(port),
        "nobind",
        "remote-cert-tls server",
        FileReference("ca", folder, "ca.crt"),
        FileReference("cert", folder, id + ".crt"),
        FileReference("key", folder, id + ".key"),
    };
}

std::string ProfileBytes(const std::vector<std::string>& common, const std::vector<std::string>& role)
{
    std::string bytes;
    // Common lines come first, then the role's, each ended by CR LF, the last one included; two
    // empty blocks give an empty string.
    for (const auto* block : {&common, &role}) {
        for (const std::string& line : *block) {
            bytes += line;
            bytes += "\r\n";
        }
    }
    return bytes;
}

}  // namespace prumo
