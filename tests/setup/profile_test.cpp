/*
 * Checks the profile builders against stored fixtures: each parameterized row builds a server or
 * client block, joins it to the common block and must match the fixture's bytes exactly, and must
 * give the expected profile path from the root and the role's file name. Separate tests pin the
 * texts shown for I/O error codes and how the autostart command and the launch parameters are put
 * together.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "setup/profile.h"

namespace prumo {
namespace {

// Read in binary mode so line endings are compared exactly as stored; a missing fixture records a
// failure and yields an empty string, so the byte comparison fails too.
std::string Fixture(const std::string& name)
{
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
    // The server block takes only the root and the port; the client id and address in server rows
    // are left empty and go unused.
    const auto role = c.server ? ServerBlock(c.root, c.port) : ClientBlock(c.root, c.clientId, c.address, c.port);
    EXPECT_EQ(Fixture(c.fixture), ProfileBytes(CommonBlock(), role));
    // The root is joined as given: an empty root yields a path starting at "\config", and a drive
    // root already ending in a backslash yields two backslashes after the drive letter.
    EXPECT_EQ(c.path, ConfigFilePath(c.root, ProfileFileName(c.server, c.clientId)));
}

// Rows cover a port with surrounding spaces, a drive root and a UTF-8 accented root; the lambda
// names each instance after its row.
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

TEST(ProfileErrorText, NamesTheProfileForCode3AndTheCodeForUnknownOnes)
{
    // Code 3 is the only one here whose text carries the profile's path; the other known codes
    // ignore the path argument.
    EXPECT_EQ("Invalid file name - C:\\x\\config\\server.ovpn", ProfileErrorText(3, "C:\\x\\config\\server.ovpn"));
    EXPECT_EQ("The specified file was not found", ProfileErrorText(2, "p"));
    EXPECT_EQ("Too many open files", ProfileErrorText(4, "p"));
    EXPECT_EQ("File access denied", ProfileErrorText(5, "p"));
    EXPECT_EQ("Read beyond end of file", ProfileErrorText(100, "p"));
    EXPECT_EQ("Disk full", ProfileErrorText(101, "p"));
    EXPECT_EQ("Invalid numeric input", ProfileErrorText(106, "p"));
    // Codes with no text of their own fall back to "I/O error" and the number, as 32 and 112 show.
    EXPECT_EQ("I/O error 32", ProfileErrorText(32, "p"));
    EXPECT_EQ("I/O error 112", ProfileErrorText(112, "p"));
}

TEST(AutostartCommand, QuotesTheExecutableButNotTheLaunchParameters)
{
    EXPECT_EQ("\"C:\\Program Files\\OpenVPN\\bin\\openvpn-gui.exe\" --connect server.ovpn",
              AutostartCommand("C:\\Program Files\\OpenVPN\\bin\\openvpn-gui.exe", true, "cliente7"));
    EXPECT_EQ("\"D:\\x\\openvpn-gui.exe\" --connect cliente7.ovpn",
              AutostartCommand("D:\\x\\openvpn-gui.exe", false, "cliente7"));
    // The server role always connects server.ovpn, whatever client id is passed; the parameters
    // begin with a space so they can follow the quoted executable directly.
    EXPECT_EQ(" --connect server.ovpn", LaunchParameters(true, "cliente7"));
    EXPECT_EQ(" --connect cliente7.ovpn", LaunchParameters(false, "cliente7"));
}

}  // namespace
}  // namespace prumo
