// The whole save with the real Win32 layer, under Wine: an installation in a scratch
// folder with the stand-in OpenVPN GUI, and the tests' good bundle (test_pki.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "driver.h"
#include "scratch.h"
#include "scratch_installation.h"
#include "setup/commands/save.h"
#include "setup/model/profile.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "test_pki.h"
#include "test_value.h"
#include "win32/platform_win32.h"
#include "win32/text.h"

namespace prumo::win32 {
namespace {

using prumo::testing::Installation;
using prumo::testing::Names;
using prumo::testing::ReadWhole;
using prumo::testing::ScratchFolder;
using prumo::testing::WriteWhole;

// The whole save with the real layer: an installation in a scratch folder, a good bundle.
struct RealSave : ::testing::Test {
    // Declared first because members are built in declaration order, and installerRoot below reads
    // this installation's root path.
    Installation installation;
    // SetUp writes the 24 bundle items here as 1.pem to 24.pem, and the machine is handed this
    // folder's path.
    ScratchFolder bundleFolder;
    ScratchFolder firewallFolder;  // where the firewall double keeps the rules
    // Keeps every message text in the order shown and drops its kind, so a test can compare the
    // whole sequence at once.
    struct Recorder : MessageBoxes {
        std::vector<std::string> shown;
        void Show(MessageKind, const std::string& text) override { shown.push_back(text); }
    } messages;
    NoLog log;
    Win32Machine machine{messages, log, bundleFolder.path()};
    Platform& platform = machine.platform();
    SetupState state;

    // Read while the fixture is built, before any test writes the Run value, so that TearDown can
    // restore exactly this value or its absence.
    std::optional<std::wstring> savedRunValue = RunValue();
    // OpenVPN GUI lists the scratch installation's config: the installer's key records it.
    testing::TestValue installerRoot{HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", L"", installation.root.path()};
    testing::TestValue machineConfigDir{HKEY_LOCAL_MACHINE, L"SOFTWARE\\OpenVPN", L"config_dir", std::nullopt};
    testing::TestValue accountConfigDir{HKEY_CURRENT_USER, L"Software\\OpenVPN-GUI", L"config_dir", std::nullopt};

    // The prefix's own Run value is put back as it was.
    void TearDown() override
    {
        // Cleared so that no later test sees the path of this fixture's scratch firewall folder.
        SetEnvironmentVariableW(L"PRUMO_FIREWALL_RULES", nullptr);
        if (savedRunValue)
            e2e::WriteUserString(e2e::kRunKey, e2e::kRunValue, *savedRunValue);
        else
            e2e::DeleteUserValue(e2e::kRunKey, e2e::kRunValue);
    }

    void SetUp() override
    {
        // The firewall double keeps its rules in rules.txt inside the scratch firewallFolder,
        // named through this variable.
        SetEnvironmentVariableW(L"PRUMO_FIREWALL_RULES", (firewallFolder / L"rules.txt").c_str());
        // An empty item means the tests' PKI was not found, so the test stops at once rather than
        // saving an empty bundle.
        for (int item = 1; item <= 24; ++item) {
            const std::string bytes = testing::GoodItem(item);
            ASSERT_FALSE(bytes.empty()) << "PRUMO_TEST_PKI names the tests' PKI";
            ASSERT_TRUE(WriteWhole(bundleFolder / (std::to_wstring(item) + L".pem"), bytes));
        }
        state.executablePath = Narrow(installation.exe);
        state.installRoot = Narrow(installation.root.path());
    }

    std::string Config(const std::wstring& name) const { return ReadWhole(installation.root / (L"config\\" + name)); }
    std::string Item(int item) const { return ReadWhole(bundleFolder / (std::to_wstring(item) + L".pem")); }

    // Static, because it is also called from the default member initializer of savedRunValue.
    static std::optional<std::wstring> RunValue() { return e2e::ReadUserString(e2e::kRunKey, e2e::kRunValue); }
};

TEST_F(RealSave, ServerWritesEveryFileTheRunValueAndLaunches)
{
    // The server takes items 1 to 4 as ca.crt, dh4096.pem, server.crt and server.key; with
    // server.ovpn that makes the five files counted below.
    ChooseRole(state, kServerOption);
    ASSERT_EQ(SaveOutcome::Finished, Save(state, platform));
    EXPECT_EQ(Item(1), Config(L"ca.crt"));
    EXPECT_EQ(Item(2), Config(L"dh4096.pem"));
    EXPECT_EQ(Item(3), Config(L"server.crt"));
    EXPECT_EQ(Item(4), Config(L"server.key"));
    const std::string profile = Config(L"server.ovpn");
    EXPECT_EQ(ProfileBytes(CommonBlock(), ServerBlock(state.installRoot, "8899")), profile);
    // As many carriage returns as line feeds, as the CRLF line ends of a written profile give.
    EXPECT_EQ(std::count(profile.begin(), profile.end(), '\n'), std::count(profile.begin(), profile.end(), '\r'));
    EXPECT_EQ(5u, Names(installation.root / L"config").size());
    EXPECT_EQ(L"\"" + installation.exe + L"\" --connect server.ovpn", RunValue());
    EXPECT_NE(std::string::npos, installation.FirstLaunch().find(" --connect server.ovpn\t"));
    EXPECT_EQ(std::vector<std::string>{"Configurações aplicadas com sucesso!"}, messages.shown);
}

TEST_F(RealSave, ClientReplacesOlderFilesAndKeepsTheServers)
{
    // The old ca.crt must be replaced, while the server's old key has to survive a client save.
    WriteWhole(installation.root / L"config\\ca.crt", "old ca");
    WriteWhole(installation.root / L"config\\server.key", "old server key");
    // Client 7 takes items 17 and 18 as cliente7.crt and cliente7.key.
    ChooseRole(state, 7);
    state.serverAddress = "203.0.113.5";
    ASSERT_EQ(SaveOutcome::Finished, Save(state, platform));
    EXPECT_EQ(Item(1), Config(L"ca.crt"));
    EXPECT_EQ(Item(17), Config(L"cliente7.crt"));
    EXPECT_EQ(Item(18), Config(L"cliente7.key"));
    EXPECT_EQ("old server key", Config(L"server.key"));
    EXPECT_EQ(ProfileBytes(CommonBlock(), ClientBlock(state.installRoot, "cliente7", "203.0.113.5", "8899")),
              Config(L"cliente7.ovpn"));
    EXPECT_EQ(L"\"" + installation.exe + L"\" --connect cliente7.ovpn", RunValue());
}

TEST_F(RealSave, AReadOnlyCaStopsTheSaveAndNothingIsHalfDone)
{
    const std::wstring ca = installation.root / L"config\\ca.crt";
    WriteWhole(ca, "old ca");
    // Creating over a read-only file fails with ERROR_ACCESS_DENIED, which the message carries as
    // system text without its trailing stops.
    SetFileAttributesW(ca.c_str(), FILE_ATTRIBUTE_READONLY);
    ChooseRole(state, kServerOption);
    try {
        Save(state, platform);
        FAIL() << "saved over a read-only ca.crt";
    } catch (const SetupError& e) {
        EXPECT_EQ("Cannot create file \"" + Narrow(ca) + "\". " + WithoutTrailingStops(ErrorText(ERROR_ACCESS_DENIED)),
                  e.what());
    }
    EXPECT_EQ("old ca", Config(L"ca.crt"));
    // Only the old ca.crt is listed: no other file was placed and nothing temporary was left
    // behind.
    EXPECT_EQ(std::vector<std::wstring>{L"ca.crt"}, Names(installation.root / L"config"));
}

TEST_F(RealSave, AMissingItemStopsBeforeAnyFileIsTouched)
{
    // Item 3 is the server certificate, so the bundle lacks one of the server's four items.
    DeleteFileW((bundleFolder / L"3.pem").c_str());
    WriteWhole(installation.root / L"config\\server.ovpn", "old profile");
    ChooseRole(state, kServerOption);
    try {
        Save(state, platform);
        FAIL();
    } catch (const SetupError& e) {
        EXPECT_STREQ("Resource 3 not found", e.what());
    }
    // Nothing was placed, not even the items before the missing one.
    EXPECT_EQ(std::vector<std::wstring>{L"server.ovpn"}, Names(installation.root / L"config"));
    EXPECT_EQ("old profile", Config(L"server.ovpn"));
}

// A profile another program holds open without sharing it for deletion stops the save
// before any file is placed.
TEST_F(RealSave, AHeldProfileStopsTheSaveBeforeAnyFileIsTouched)
{
    const std::wstring profile = installation.root / L"config\\cliente1.ovpn";
    ASSERT_TRUE(WriteWhole(profile, "old profile"));
    // Shared for reading only, without FILE_SHARE_DELETE or FILE_SHARE_WRITE, so replacing it
    // fails with error 32, ERROR_SHARING_VIOLATION.
    HANDLE held = CreateFileW(profile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    ChooseRole(state, 1);
    state.serverAddress = "10.8.0.1";
    try {
        Save(state, platform);
        // ADD_FAILURE instead of FAIL, so that the test carries on and closes the held handle
        // below.
        ADD_FAILURE() << "saved over a held profile";
    } catch (const SetupError& e) {
        EXPECT_STREQ("I/O error 32", e.what());
    }
    CloseHandle(held);
    EXPECT_EQ("old profile", Config(L"cliente1.ovpn"));
    EXPECT_EQ(std::vector<std::wstring>{L"cliente1.ovpn"}, Names(installation.root / L"config"));
}

TEST_F(RealSave, AMissingConfigFolderStopsAtTheCa)
{
    // With no config folder, ca.crt is the first file to be created, so its path heads the error;
    // the system text that follows is not compared.
    ScratchFolder::Remove(installation.root / L"config");
    ChooseRole(state, kServerOption);
    try {
        Save(state, platform);
        FAIL();
    } catch (const SetupError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Cannot create file \"" + state.installRoot +
                                                      "\\config\\ca.crt\". "))
            << e.what();
    }
}

}  // namespace
}  // namespace prumo::win32
