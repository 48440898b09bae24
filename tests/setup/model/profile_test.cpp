/*
 * Builds each profile from CommonBlock plus a server or client block and compares its bytes with a
 * fixture file, so any change to profile text needs its fixture changed too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "setup/model/config_files.h"
#include "setup/model/profile.h"

namespace prumo {
namespace {

std::string Fixture(const std::string& name)
{
    // Binary mode keeps line endings exact; a missing fixture fails the test and yields empty
    // text.
    std::ifstream in(std::string(PRUMO_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ProfileCase {
    const char* name;
    bool server;
    std::string root, clientId, address, port;
    std::string fixture;
    std::string path;
};

class ProfileTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileTest, MatchesTheFixtureByteForByte)
{
    const ProfileCase& c = GetParam();
    // The server block takes only root and port.
    const auto role = c.server ? ServerBlock(c.root, c.port) : ClientBlock(c.root, c.clientId, c.address, c.port);
    EXPECT_EQ(Fixture(c.fixture), ProfileBytes(CommonBlock(), role));
    EXPECT_EQ(c.path, ConfigFilePath(c.root, ProfileFileName(c.server, c.clientId)));
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileTest,
    ::testing::Values(
        ProfileCase{"ServerDefault", true, "C:\\Program Files\\OpenVPN", "", "", "8899", "server-default.ovpn",
                    "C:\\Program Files\\OpenVPN\\config\\server.ovpn"},
        ProfileCase{"Client10", false, "D:\\VPN", "cliente10", "203.0.113.5", "1194", "cliente10-d-vpn.ovpn",
                    "D:\\VPN\\config\\cliente10.ovpn"},
        ProfileCase{"EmptyRootAndSpacedPort", true, "", "", "", " 8899 ", "server-empty-root.ovpn",
                    "\\config\\server.ovpn"},
        ProfileCase{"DriveRoot", false, "C:\\", "cliente1", "vpn.example.org", "8899", "cliente1-drive-root.ovpn",
                    "C:\\\\config\\cliente1.ovpn"},
        ProfileCase{"AccentedRootInUtf8", false, "C:\\Configuração\\OpenVPN", "cliente2", "10.8.0.1", "443",
                    "cliente2-accented.ovpn", "C:\\Configuração\\OpenVPN\\config\\cliente2.ovpn"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace prumo
