/*
 * Tests the setup form's model. DetectDefaultInstallation fills or clears the executable path and
 * root. ChooseRole keeps the checked option, client identifier and credential index in step and
 * sets whether the address shows. ChooseExecutable stores the path before deriving a root.
 * SaveProblem returns the first rule a form breaks, in a fixed order. ValidateForSave shows that
 * problem as a warning or returns the Role to save. Tests build a fresh SetupState, and where
 * needed a testing::FakeMachine whose files map decides which executables exist.
 */
#include <gtest/gtest.h>

#include <string>

#include "ports/fake_machine.h"
#include "setup/model/installation.h"
#include "setup/model/state.h"
#include "setup/model/validation.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

// Option numbers match client numbers: option 10 yields cliente10.
constexpr std::size_t kCliente3 = 3;
constexpr std::size_t kCliente4 = 4;
constexpr std::size_t kCliente10 = 10;

TEST(DetectDefaultInstallation, FillsThePathAndRootAndDisablesBrowsing)
{
    testing::FakeMachine machine;
    machine.files["C:\\Program Files\\OpenVPN\\bin\\openvpn-gui.exe"] = "";
    SetupState state;
    state.clientId = "cliente2";
    // Finding the default executable also clears a client identifier set earlier and turns
    // browsing off.
    DetectDefaultInstallation(state, machine, machine);
    EXPECT_EQ("C:\\Program Files\\OpenVPN\\bin\\openvpn-gui.exe", state.executablePath);
    EXPECT_EQ("C:\\Program Files\\OpenVPN", state.installRoot);
    EXPECT_EQ("", state.clientId);
    EXPECT_FALSE(state.browseEnabled);
}

TEST(DetectDefaultInstallation, WithoutOpenVpnGuiLeavesThePathEmptyAndBrowsingOn)
{
    testing::FakeMachine machine;
    SetupState state;
    state.installRoot = "D:\\old";
    // Without the default executable an earlier root is cleared as well, and browsing stays on.
    DetectDefaultInstallation(state, machine, machine);
    EXPECT_EQ("", state.executablePath);
    EXPECT_EQ("", state.installRoot);
    EXPECT_TRUE(state.browseEnabled);
}

TEST(ChooseRole, AClientSetsItsTagAndIdentifierAndShowsTheAddress)
{
    SetupState state;
    ChooseRole(state, kCliente10);
    EXPECT_EQ(kCliente10, state.checkedOption);
    // Option 10 maps to credential index 23, while option 4 maps to 11.
    EXPECT_EQ(23, state.credentialIndex);
    EXPECT_EQ("cliente10", state.clientId);
    EXPECT_TRUE(state.addressVisible);
}

TEST(ChooseRole, TheServerHidesTheAddressAndKeepsTheLastClient)
{
    SetupState state;
    ChooseRole(state, kCliente4);
    // Switching to the server hides the address but keeps cliente4's identifier and credential
    // index 11.
    ChooseRole(state, kServerOption);
    EXPECT_FALSE(state.addressVisible);
    EXPECT_EQ(11, state.credentialIndex);
    EXPECT_EQ("cliente4", state.clientId);
}

TEST(ChooseRole, TheGroupBackgroundOnlyUpdatesVisibility)
{
    SetupState none;
    // std::nullopt stands for a click on the group background. No option becomes checked; only
    // address visibility is recomputed, from whatever option is already checked.
    ChooseRole(none, std::nullopt);
    EXPECT_TRUE(none.addressVisible);
    EXPECT_FALSE(none.checkedOption.has_value());
    EXPECT_EQ("", none.clientId);
    EXPECT_EQ(0, none.credentialIndex);

    SetupState server;
    ChooseRole(server, kServerOption);
    ChooseRole(server, std::nullopt);
    EXPECT_FALSE(server.addressVisible);
    EXPECT_EQ(kServerOption, server.checkedOption);
}

TEST(ChooseExecutable, KeepsTheOldRootButShowsTheNewPathWhenTheFolderIsUnusable)
{
    testing::FakeMachine machine;
    SetupState state;
    // A usable path sets the root to the parent of its bin folder.
    ChooseExecutable(state, "D:\\VPN\\bin\\openvpn-gui.exe", machine);
    EXPECT_EQ("D:\\VPN", state.installRoot);
    // The path is stored before the root is derived, so after the throw the form shows the new
    // path while the earlier root remains.
    EXPECT_ANY_THROW(ChooseExecutable(state, "C:\\a|b\\openvpn-gui.exe", machine));
    EXPECT_EQ("C:\\a|b\\openvpn-gui.exe", state.executablePath);
    EXPECT_EQ("D:\\VPN", state.installRoot);
}

struct SaveCase {
    const char* name;
    std::string exe;
    std::string ip;
    std::string port;
    // clicked2 lets a case switch roles, for instance from client to server.
    std::optional<std::size_t> clicked1, clicked2;  // options clicked, in order
    const char* problem;                            // nullptr when the save may go on
};

class SaveProblemTest : public ::testing::TestWithParam<SaveCase> {};

const std::string kExe = "C:\\OpenVPN\\bin\\openvpn-gui.exe";
// 259 UTF-16 units in all: the longest executable path the system opens as it is.
const std::string kLongExe = "C:\\" + std::string(259 - 3 - 16, 'v') + "\\openvpn-gui.exe";
const std::string kShareExe = "\\\\server\\share\\bin\\openvpn-gui.exe";
const std::string kLongFormExe = "\\\\?\\C:\\OpenVPN\\bin\\openvpn-gui.exe";

TEST_P(SaveProblemTest, FindsTheFirstBrokenRule)
{
    const SaveCase& c = GetParam();
    testing::FakeMachine machine;
    // Indexing the files map creates empty entries, so these paths count as present. The bare and
    // drive-relative names are present too, so their rejection comes from the path's form, not
    // from absence.
    for (const std::string& present : {kExe, kLongExe, kShareExe, kLongFormExe, std::string("C:\\x.exe"),
                                       std::string("C:\\vpn.exe"), std::string("openvpn-gui.exe"),
                                       std::string("C:openvpn-gui.exe")})
        machine.files[present];
    SetupState state;
    state.executablePath = c.exe;
    state.serverAddress = c.ip;
    state.port = c.port;
    // ChooseRole runs only for clicks the case lists, leaving nothing checked when neither is set.
    if (c.clicked1)
        ChooseRole(state, c.clicked1);
    if (c.clicked2)
        ChooseRole(state, c.clicked2);
    const char* problem = SaveProblem(state, machine);
    if (c.problem)
        EXPECT_STREQ(c.problem, problem);
    else
        EXPECT_EQ(nullptr, problem) << problem;
}

// Expected texts, one per rule; the path-length text is texts::kExecutablePathTooLong.
constexpr auto kServer = kServerOption;
constexpr char kFill[] = "Informe todos os dados!";
constexpr char kName[] = "Nome do executável está incorreto!";
constexpr char kPort[] = "Porta inválida!";
constexpr char kAddress[] = "Endereço do servidor inválido!";
constexpr char kMissing[] = "Executável do OpenVPN GUI não encontrado!";
const std::optional<std::size_t> kNone;

// Missing data beats a wrong name, a wrong name beats a bad port, a bad port beats a bad address,
// and a bad address beats a missing executable. Port 65535 passes; 0 and 65536 fail. A
// 253-character address passes; 254 fails. A 3 + 240 + 16 = 259 unit path passes; 260 fails. The
// address is checked only for clients. A long-form path counts as missing though the file is
// listed.
INSTANTIATE_TEST_SUITE_P(
    Rules, SaveProblemTest,
    ::testing::Values(
        SaveCase{"ServerReady", kExe, "", "8899", kServer, kNone, nullptr},
        SaveCase{"ClientReady", kExe, "vpn.example.org", "1194", kCliente3, kNone, nullptr},
        SaveCase{"Ipv6AndSpacesAround", kExe, " 2001:db8::1 ", " 443 ", kCliente3, kNone, nullptr},
        SaveCase{"NoOptionChecked", kExe, "10.0.0.1", "8899", kNone, kNone, kFill},
        SaveCase{"EmptyExecutable", "", "10.0.0.1", "8899", kServer, kNone, kFill},
        SaveCase{"EmptyPort", kExe, "", "", kServer, kNone, kFill},
        SaveCase{"ClientWithoutAddress", kExe, "", "8899", kCliente3, kNone, kFill},
        SaveCase{"ClientThenServerNeedsNoAddress", kExe, "", "8899", kCliente3, kServer, nullptr},
        SaveCase{"EmptyBeatsWrongName", "C:\\x.exe", "", "", kServer, kNone, kFill},
        SaveCase{"WrongCase", "C:\\OpenVPN\\bin\\OpenVPN-GUI.exe", "", "8899", kServer, kNone, kName},
        SaveCase{"EndsInDelimiter", "C:\\OpenVPN\\bin\\", "", "8899", kServer, kNone, kName},
        SaveCase{"QuoteClosingThePath", "C:\\T\\x.exe\" \"C:\\OpenVPN\\bin\\openvpn-gui.exe", "", "8899", kServer, kNone,
                 kName},
        SaveCase{"LineBreakInThePath", "C:\\T\r\nC:\\OpenVPN\\bin\\openvpn-gui.exe", "", "8899", kServer, kNone, kName},
        SaveCase{"NameAfterColonIsNotAFullPath", "C:openvpn-gui.exe", "", "8899", kServer, kNone, kMissing},
        SaveCase{"WrongNameBeatsBadPort", "C:\\vpn.exe", "", "abc", kServer, kNone, kName},
        SaveCase{"PortOnlySpaces", kExe, "", "   ", kServer, kNone, kPort},
        SaveCase{"PortZero", kExe, "", "0", kServer, kNone, kPort},
        SaveCase{"PortTooBig", kExe, "", "65536", kServer, kNone, kPort},
        SaveCase{"PortLargest", kExe, "", "65535", kServer, kNone, nullptr},
        SaveCase{"PortWithSign", kExe, "", "+1", kServer, kNone, kPort},
        SaveCase{"PortFullWidthDigits", kExe, "", "\xEF\xBC\x91\xEF\xBC\x92", kServer, kNone, kPort},
        SaveCase{"PortWithArgument", kExe, "", "1194 udp", kServer, kNone, kPort},
        SaveCase{"PortWithLineBreak", kExe, "", "1194\r\nup evil.bat", kServer, kNone, kPort},
        SaveCase{"PortOverflowingDigits", kExe, "", "18446744073709551617", kServer, kNone, kPort},
        SaveCase{"BadPortBeatsBadAddress", kExe, "a b", "x", kCliente3, kNone, kPort},
        SaveCase{"AddressWithSpace", kExe, "host 1194 udp", "8899", kCliente3, kNone, kAddress},
        SaveCase{"AddressWithLineBreak", kExe, "host\nscript-security 2", "8899", kCliente3, kNone, kAddress},
        SaveCase{"AddressWithQuote", kExe, "host\"", "8899", kCliente3, kNone, kAddress},
        SaveCase{"AddressWithHash", kExe, "host#x", "8899", kCliente3, kNone, kAddress},
        SaveCase{"AddressOnlySpaces", kExe, "  ", "8899", kCliente3, kNone, kAddress},
        SaveCase{"AddressOf253", kExe, std::string(253, 'a'), "8899", kCliente3, kNone, nullptr},
        SaveCase{"AddressOf254", kExe, std::string(254, 'a'), "8899", kCliente3, kNone, kAddress},
        SaveCase{"ServerIgnoresTheAddress", kExe, "a b", "8899", kServer, kNone, nullptr},
        // The executable must be a program that is there, named by a full path.
        SaveCase{"ExecutableMissing", "C:\\Nope\\bin\\openvpn-gui.exe", "", "8899", kServer, kNone, kMissing},
        SaveCase{"ExecutableBare", "openvpn-gui.exe", "", "8899", kServer, kNone, kMissing},
        SaveCase{"ExecutableRelative", "bin\\openvpn-gui.exe", "", "8899", kServer, kNone, kMissing},
        SaveCase{"ExecutableRootedOnTheCurrentDrive", "\\OpenVPN\\bin\\openvpn-gui.exe", "", "8899", kServer, kNone,
                 kMissing},
        SaveCase{"ExecutableWithLeadingSpace", " " + kExe, "", "8899", kServer, kNone, kMissing},
        SaveCase{"ExecutableOf259Units", kLongExe, "", "8899", kServer, kNone, nullptr},
        SaveCase{"ExecutableOf260Units", "C:\\" + std::string(260 - 3 - 16, 'v') + "\\openvpn-gui.exe", "", "8899",
                 kServer, kNone, texts::kExecutablePathTooLong},
        SaveCase{"ExecutableIsAFolder", "C:\\OpenVPN\\bin\\openvpn-gui.exe\\openvpn-gui.exe", "", "8899", kServer,
                 kNone, kMissing},
        SaveCase{"ExecutableOnAShare", kShareExe, "", "8899", kServer, kNone, nullptr},
        SaveCase{"ExecutableInLongForm", kLongFormExe, "", "8899", kServer, kNone, kMissing},
        SaveCase{"MissingExecutableAfterTheAddressRule", "C:\\Nope\\openvpn-gui.exe", "a b", "8899", kCliente3, kNone,
                 kAddress}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ValidateForSave, ShowsTheWarningAndReturnsNoRole)
{
    testing::FakeMachine machine;
    SetupState state;
    // An empty form fails the first rule: the warning is shown and no role is returned.
    EXPECT_FALSE(ValidateForSave(state, machine, machine).has_value());
    ASSERT_EQ(1u, machine.shown.size());
    EXPECT_EQ("Informe todos os dados!", machine.shown[0].text);
    EXPECT_EQ(MessageKind::Warning, machine.shown[0].kind);
}

TEST(ValidateForSave, ReturnsTheRoleWithoutAWord)
{
    testing::FakeMachine machine;
    machine.files[kExe];
    SetupState state;
    state.executablePath = kExe;
    state.serverAddress = "10.1.1.1";
    ChooseRole(state, kCliente4);
    // A client returns its identifier and credential index, the server an empty identifier and
    // index 0, and neither shows a message.
    EXPECT_EQ((Role{false, "cliente4", 11}), ValidateForSave(state, machine, machine));
    ChooseRole(state, kServerOption);
    EXPECT_EQ((Role{true, "", 0}), ValidateForSave(state, machine, machine));
    EXPECT_TRUE(machine.shown.empty());
}

}  // namespace
}  // namespace prumo
