/*
 * Builds the lines of a role's OpenVPN profile and reads a saved profile back. CommonBlock and
 * either ServerBlock or ClientBlock are joined by ProfileBytes into CR LF text. ReadSavedProfile
 * works in reverse: it splits the bytes into lines, takes the server's port or the client's
 * address and port from the one line that varies, rebuilds the whole profile from those values,
 * and accepts the bytes only when the rebuilt text matches them ignoring ASCII case. Any other
 * change to the written lines therefore makes a profile unrecognised.
 */
#include "profile.h"

#include <optional>

#include "setup/text/strings.h"

namespace prumo {
namespace {

// Builds a quoted file directive. With the keyword "ca", the folder escaped from "C:\Prumo" and
// "ca.crt", the result is ca "C:\\Prumo\\config\\ca.crt", since the separator added here is
// doubled too.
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

// The lines of a text, each ended by CR LF; nothing when the text does not end so.
std::optional<std::vector<std::string_view>> CrLfLines(std::string_view text)
{
    // An empty text gives an empty list, not nothing. Any text left after the last CR LF rejects
    // the whole text.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        if (end == std::string_view::npos)
            return std::nullopt;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 2);
    }
    return lines;
}

}  // namespace

std::string EscapedConfigFolder(std::string_view root)
{
    std::string escaped;
    // The appended "\config" is doubled with the rest, so "C:\Prumo" becomes "C:\\Prumo\\config".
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

// Common lines come first, then the role's lines, each ended by CR LF. The text therefore always
// ends in CR LF, and CrLfLines splits it back into the same lines.
std::string ProfileBytes(const std::vector<std::string>& common, const std::vector<std::string>& role)
{
    std::string bytes;
    for (const auto* block : {&common, &role}) {
        for (const std::string& line : *block) {
            bytes += line;
            bytes += "\r\n";
        }
    }
    return bytes;
}

std::optional<SavedPeer> ReadSavedProfile(std::string_view bytes, std::string_view root, const Role& role)
{
    const std::optional<std::vector<std::string_view>> lines = CrLfLines(bytes);
    const std::vector<std::string> common = CommonBlock();
    // The one line that varies: the server's port, or the client's address and port.
    const std::size_t varying = common.size() + (role.server ? 0 : 1);
    // The common block has 15 lines, so the varying line is at index 15 for the server, its first
    // line, and at 16 for a client, after "client".
    if (!lines || lines->size() <= varying)
        return std::nullopt;
    const std::string_view line = (*lines)[varying];
    const std::string_view keyword = role.server ? "port " : "remote ";
    // Only the keyword is matched ignoring case; the values after it keep their case.
    if (!SameIgnoringCase(line.substr(0, keyword.size()), keyword))
        return std::nullopt;
    const std::string_view rest = line.substr(keyword.size());
    SavedPeer peer;
    std::vector<std::string> block;
    if (role.server) {
        peer.port = rest;
        block = ServerBlock(root, rest);
    } else {
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        peer.address = rest.substr(0, space);
        peer.port = rest.substr(space + 1);
        block = ClientBlock(root, role.clientId, peer.address, peer.port);
    }
    // An added or changed line, or another root, makes the texts differ; only differences of ASCII
    // case, as in a typed root, pass.
    if (AsciiLower(ProfileBytes(common, block)) != AsciiLower(bytes))
        return std::nullopt;
    return peer;
}

bool IsSavedProfile(std::string_view bytes, std::string_view root, const Role& role)
{
    return ReadSavedProfile(bytes, root, role).has_value();
}

}  // namespace prumo
