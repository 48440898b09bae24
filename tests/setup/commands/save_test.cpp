#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ports/fake_machine.h"
#include "setup/changes/handoff.h"
#include "setup/checks/credentials.h"
#include "setup/commands/save.h"
#include "setup/model/installation.h"
#include "setup/model/profile.h"
#include "setup/text/errors.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

const std::string kExe = "C:\\OpenVPN\\bin\\openvpn-gui.exe";
const std::string kConfig = "C:\\VPN\\config";
constexpr std::size_t kCliente4 = 4;

std::string InConfig(const std::string& name) { return kConfig + "\\" + name; }

std::string Item(int item) { return "-----BEGIN ITEM " + std::to_string(item) + "-----\nbody\n"; }

// A machine with OpenVPN GUI, a configuration folder that already holds an older setup of
// every role, and a full bundle.
struct SaveFixture : ::testing::Test {
    testing::FakeMachine machine;
    SetupState state;

    void SetUp() override
    {
        machine.files[kExe] = "MZ";
        machine.folders.insert(kConfig);
        for (int item = 1; item <= 24; ++item)
            machine.items[item] = Item(item);
        for (const char* name : {"ca.crt", "dh4096.pem", "server.crt", "server.key", "server.ovpn",
                                 "cliente4.crt", "cliente4.key", "cliente4.ovpn"})
            machine.files[InConfig(name)] = std::string("old ") + name;
        // The installer recorded the installation, so OpenVPN GUI lists its config folder.
        machine.registry["HKLM\\SOFTWARE\\OpenVPN\\"] = "C:\\VPN";
        state.executablePath = kExe;
        state.installRoot = "C:\\VPN";
        state.rootDerivedFrom = kExe;
        state.serverAddress = "vpn.example.org";
    }

    Platform platform() { return machine.platform(); }

    // The journal with runs of equal entries folded into "entry x<count>".
    std::vector<std::string> FoldedJournal() const
    {
        std::vector<std::string> folded;
        for (std::size_t i = 0; i < machine.journal.size();) {
            std::size_t run = 1;
            while (i + run < machine.journal.size() && machine.journal[i + run] == machine.journal[i])
                ++run;
            folded.push_back(machine.journal[i] + (run > 1 ? " x" + std::to_string(run) : ""));
            i += run;
        }
        return folded;
    }

    // The text of the SetupError the save throws, or "<no error>".
    std::string SaveError()
    {
        Platform p = platform();
        try {
            Save(state, p);
        } catch (const SetupError& e) {
            return e.what();
        }
        return "<no error>";
    }
};

// What the checks before the save look at for one credential: the item, then its target.
std::vector<std::string> Checked(int item, const std::string& name)
{
    return {"read " + std::to_string(item), "check " + InConfig(name)};
}

std::vector<std::string> Staged(const std::string& name)
{
    const std::string path = InConfig(name);
    return {"create " + path, "write " + path, "finish " + path};
}

// One target changing: checked, its old file linked aside, the new one moved over it.
std::vector<std::string> Replaced(const std::string& name)
{
    const std::string path = InConfig(name);
    return {"check " + path, "link " + path, "move " + path + ".268-0.tmp -> " + path};
}

// The set's journal: its head, then a line before the first target changes and one once
// all did; then the old files kept aside go, and the journal.
const std::string kJournalPath = InConfig("Prumo.journal");


// A whole save for one role: what it checks, writes and replaces, in order, and what it
// leaves of the other role's files.
struct SequenceCase {
    const char* name;
    std::size_t option;
    std::string clientId;                    // empty for the server
    std::vector<std::pair<int, std::string>> items;  // the role's own items after the CA, with their files
    std::size_t roleLines;                   // lines of the profile after the common ones
    std::vector<std::string> leftAlone;      // the other role's files
};

class SaveSequenceTest : public SaveFixture, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(SaveSequenceTest, ChecksEverythingThenWritesInTheUsualOrderThenReplacesTheSet)
{
    const SequenceCase& c = GetParam();
    ChooseRole(state, c.option);
    Platform p = platform();
    ASSERT_EQ(SaveOutcome::Finished, Save(state, p));

    const bool server = c.clientId.empty();
    const std::string profileName = server ? "server.ovpn" : c.clientId + ".ovpn";
    const std::string profile = InConfig(profileName);
    // First who may change the folders the save writes to, starts OpenVPN GUI from and reads
    // the bundle from; then, locked, each file's checks in the order the files are written.
    std::vector<std::vector<std::string>> expected{
        {"rights " + kConfig, "rights " + std::string(FolderPart(kExe)), "rights C:\\Prumo\\credenciais",
         "lock " + kConfig + " (0 ms)"},
        Checked(1, "ca.crt"),
        {"check " + profile}};
    for (const auto& [item, name] : c.items)
        expected.push_back(Checked(item, name));
    expected.push_back({"registry writable", "append " + kJournalPath});
    expected.push_back(Staged("ca.crt"));
    expected.push_back({"create " + profile, "write " + profile + " x15"});
    for (const auto& [item, name] : c.items)
        expected.push_back(Staged(name));
    // Reaching the desktop's shell, for the launch at the end, begins with the pause; then the
    // files and the Run value change together, before the set is committed.
    expected.push_back({"write " + profile + " x" + std::to_string(c.roleLines), "finish " + profile,
                        "prepare launch", "sleep 500", "append " + kJournalPath});
    expected.push_back(Replaced("ca.crt"));
    for (const auto& [item, name] : c.items)
        expected.push_back(Replaced(name));
    expected.push_back(Replaced(profileName));
    expected.push_back({"registry \"" + kExe + "\" --connect " + profileName, "append " + kJournalPath,
                        "remove " + InConfig("ca.crt") + ".268-0.bak"});
    for (const auto& [item, name] : c.items)
        expected.push_back({"remove " + InConfig(name) + ".268-0.bak"});
    expected.push_back({"remove " + profile + ".268-0.bak", "remove " + kJournalPath});
    // The server's port is opened (no rule of its name yet, then the one added read back); a
    // client finds no rule to remove.
    if (server)
        expected.push_back({"firewall open", "firewall find", "firewall add", "firewall find", "firewall state"});
    else
        expected.push_back({"firewall open", "firewall find"});
    // The lock is held through the firewall and the hand-off, and released before the box, which
    // the person may leave open.
    expected.push_back({"launch " + kExe + "| --connect " + profileName, "unlock " + kConfig,
                        "message Configurações aplicadas com sucesso!"});
    std::vector<std::string> journal;
    for (const auto& part : expected)
        journal.insert(journal.end(), part.begin(), part.end());
    EXPECT_EQ(journal, FoldedJournal());

    EXPECT_EQ(ProfileBytes(CommonBlock(), server ? ServerBlock("C:\\VPN", "8899")
                                                 : ClientBlock("C:\\VPN", c.clientId, "vpn.example.org", "8899")),
              machine.files[profile]);
    EXPECT_EQ(machine.items[1], machine.files[InConfig("ca.crt")]);
    EXPECT_EQ(Protection::Inherited, machine.protection[InConfig("ca.crt")]);
    for (const auto& [item, name] : c.items) {
        EXPECT_EQ(machine.items[item], machine.files[InConfig(name)]) << name;
        EXPECT_EQ(name.ends_with(".key") ? Protection::PrivateKey : Protection::Inherited,
                  machine.protection[InConfig(name)])
            << name;
    }
    for (const std::string& name : c.leftAlone)
        EXPECT_EQ("old " + name, machine.files[InConfig(name)]);
    EXPECT_EQ("\"" + kExe + "\" --connect " + profileName,
              machine.registry["HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN"]);
    EXPECT_EQ(machine.UserFiles(), machine.files);  // nothing of the tool's own stays
    ASSERT_EQ(1u, machine.shown.size());
    EXPECT_EQ(MessageKind::Confirmation, machine.shown[0].kind);
}

INSTANTIATE_TEST_SUITE_P(
    Roles, SaveSequenceTest,
    ::testing::Values(
        SequenceCase{"Server", kServerOption, "", {{2, "dh4096.pem"}, {3, "server.crt"}, {4, "server.key"}}, 9,
                     {"cliente4.crt", "cliente4.key", "cliente4.ovpn"}},
        SequenceCase{"Client4", kCliente4, "cliente4", {{11, "cliente4.crt"}, {12, "cliente4.key"}}, 7,
                     {"dh4096.pem", "server.crt", "server.key", "server.ovpn"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SaveFixture, AWarningTouchesNothing)
{
    Platform p = platform();
    EXPECT_EQ(SaveOutcome::Stopped, Save(state, p));
    EXPECT_EQ(std::vector<std::string>{"message Informe todos os dados!"}, machine.journal);
}

const std::string kCa = InConfig("ca.crt");
const std::string kCrt = InConfig("cliente4.crt");
const std::string kKey = InConfig("cliente4.key");
const std::string kProfile = InConfig("cliente4.ovpn");
const std::string kNewProfile = ProfileBytes(CommonBlock(), ClientBlock("C:\\VPN", "cliente4", "vpn.example.org", "8899"));

const SystemError kDenied{5, "Access is denied.  "};

// The operation that moves a target's new file in, and the one that puts its old file back.
std::string ReplaceOp(const std::string& target) { return "move " + target + ".268-0.tmp -> " + target; }
std::string PutBackOp(const std::string& target) { return "move " + target + ".268-0.bak -> " + target; }
const SystemError kHeld{32, "The process cannot access the file because it is being used by another process."};

// Everything that can be known before a file changes stops the save with nothing changed:
// no file created, none replaced.
struct CheckCase {
    const char* name;
    void (*arrange)(testing::FakeMachine&, SetupState&);
    testing::Fault fault;
    std::string text;  // what the user is shown, before the default box adds its full stop
};

class SaveCheckTest : public SaveFixture, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(SaveCheckTest, StopsBeforeAnyFileChanges)
{
    const CheckCase& c = GetParam();
    ChooseRole(state, kCliente4);
    if (c.arrange)
        c.arrange(machine, state);
    if (!c.fault.operation.empty())
        machine.fault = c.fault;
    const auto before = machine.files;

    EXPECT_EQ(c.text, SaveError());
    EXPECT_EQ(before, machine.files);
    for (const std::string& entry : machine.journal) {
        EXPECT_FALSE(entry.starts_with("create ")) << entry;
        EXPECT_FALSE(entry.starts_with("registry \"")) << entry;
    }
    EXPECT_TRUE(machine.shown.empty());
}

using M = testing::FakeMachine;
using S = SetupState;

INSTANTIATE_TEST_SUITE_P(
    EachCheck, SaveCheckTest,
    ::testing::Values(
        CheckCase{"CaMissing", [](M& m, S&) { m.items.erase(1); }, {}, "Resource 1 not found"},
        CheckCase{"KeyMissing", [](M& m, S&) { m.items.erase(12); }, {}, "Resource 12 not found"},
        CheckCase{"KeyIsAPipe", [](M& m, S&) { m.notFiles.insert(12); }, {}, "Resource 12 is not a file"},
        CheckCase{"CertificateEmpty", [](M& m, S&) { m.items[11].clear(); }, {}, "Resource 11 is empty"},
        CheckCase{"KeyTooLarge", [](M& m, S&) { m.items[12] = Item(12) + std::string(kMaxItemBytes, 'k'); }, {},
                  "Resource 12 is too large"},
        CheckCase{"CaNotPem", [](M& m, S&) { m.items[1] = "not a certificate\n-----END-----\n"; }, {},
                  "Resource 1 is not a PEM file"},
        CheckCase{"PemBlockNotAtALineStart", [](M& m, S&) { m.items[11] = "x-----BEGIN CERTIFICATE-----\n"; }, {},
                  "Resource 11 is not a PEM file"},
        CheckCase{"ConfigFolderMissing", [](M& m, S&) { m.folders.clear(); }, {},
                  "Cannot create file \"" + kCa + "\". The system cannot find the path specified"},
        CheckCase{"CaReadOnly", [](M& m, S&) { m.readOnly.insert(kCa); }, {},
                  "Cannot create file \"" + kCa + "\". Access is denied"},
        CheckCase{"ProfileHeld", nullptr, {"check " + kProfile, kHeld}, "I/O error 32"},
        CheckCase{"ProfileReadOnly", [](M& m, S&) { m.readOnly.insert(kProfile); }, {}, "File access denied"},
        CheckCase{"KeyHeld", nullptr, {"check " + kKey, kHeld},
                  "Cannot create file \"" + kKey +
                      "\". The process cannot access the file because it is being used by another process"},
        CheckCase{"ProfilePathTooLong",
                  [](M& m, S& s) {
                      // \config\cliente4.ovpn is 21 units: a root of 239 makes a path of 260.
                      s.installRoot = "C:\\" + std::string(236, 'r');
                      m.folders.insert(s.installRoot + "\\config");
                  },
                  {}, "Invalid file name - C:\\" + std::string(236, 'r') + "\\config\\cliente4.ovpn"},
        CheckCase{"RunKeyNotWritable", nullptr, {"registry writable", kDenied},
                  "Failed to create key Software\\Microsoft\\Windows\\CurrentVersion\\Run. Access is denied"}),
    [](const auto& row) { return std::string(row.param.name); });

// Once the files are being written, a failure puts every file and the Run value back as they
// were: the log-on start goes in with the files, before the set is committed.
struct FailureCase {
    const char* name;
    testing::Fault fault;
    std::string text;
};

class SaveFailureTest : public SaveFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SaveFailureTest, StopsWithTheTextAndLeavesTheSetWhole)
{
    const FailureCase& c = GetParam();
    machine.fault = c.fault;
    ChooseRole(state, kCliente4);
    const auto before = machine.files;
    const auto registryBefore = machine.registry;

    EXPECT_EQ(c.text, SaveError());

    EXPECT_EQ(machine.UserFiles(), machine.files);  // no new file, old file or journal stays
    EXPECT_TRUE(machine.shown.empty());
    EXPECT_EQ(before, machine.files);
    EXPECT_EQ(registryBefore, machine.registry);
    for (const std::string& entry : machine.journal)
        EXPECT_FALSE(entry.starts_with("launch") || entry.starts_with("run")) << entry;
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, SaveFailureTest,
    ::testing::Values(
        FailureCase{"CaNotCreated", {"create " + kCa, kDenied}, "Cannot create file \"" + kCa + "\". Access is denied"},
        FailureCase{"CaNotWritten", {"write " + kCa, {112, "x"}}, "Stream write error"},
        FailureCase{"CertificateNotFlushed", {"finish " + kCrt, {112, "x"}}, "Stream write error"},
        FailureCase{"ProfileNotCreated", {"create " + kProfile, {112, "x"}}, "I/O error 112"},
        FailureCase{"CommonLineFails", {"write " + kProfile, {112, "x"}, 3}, "I/O error 112"},
        FailureCase{"RoleLineFails", {"write " + kProfile, {5, "x"}, 20}, "File access denied"},
        FailureCase{"ProfileNotFlushed", {"finish " + kProfile, {101, "x"}}, "Disk full"},
        // A replace failing at each place in the set: those before it are put back.
        FailureCase{"CaNotReplaced", {ReplaceOp(kCa), kHeld},
                    "Cannot create file \"" + kCa +
                        "\". The process cannot access the file because it is being used by another process"},
        FailureCase{"CertificateNotReplaced", {ReplaceOp(kCrt), kDenied},
                    "Cannot create file \"" + kCrt + "\". Access is denied"},
        FailureCase{"KeyNotReplaced", {ReplaceOp(kKey), kDenied},
                    "Cannot create file \"" + kKey + "\". Access is denied"},
        FailureCase{"ProfileNotReplaced", {ReplaceOp(kProfile), {3, "x"}}, "Invalid file name - " + kProfile},
        FailureCase{"JournalNotWritten", {"append " + kJournalPath, {112, "There is not enough space on the disk."}},
                    "Cannot create file \"" + kJournalPath + "\". There is not enough space on the disk"},
        FailureCase{"JournalNotMarkedCommitted",
                    {"append " + kJournalPath, {112, "There is not enough space on the disk."}, 3},
                    "Cannot create file \"" + kJournalPath + "\". There is not enough space on the disk"},
        FailureCase{"RunKeyNotCreated", {"registry key", kDenied},
                    "Failed to create key Software\\Microsoft\\Windows\\CurrentVersion\\Run. Access is denied"},
        FailureCase{"RunValueNotSet", {"registry value", {1009, "The configuration registry database is corrupt."}},
                    "Failed to set data for 'OpenVPN'. The configuration registry database is corrupt"}),
    [](const auto& row) { return std::string(row.param.name); });

// When OpenVPN GUI cannot be started, or a running one does not take the profile, the user
// is told so in place of the confirmation: the files and the log-on start stay.
struct NotTakenCase {
    const char* name;
    void (*arrange)(testing::FakeMachine&);
    MessageKind kind;
    std::string text;
};

class SaveNotTakenTest : public SaveFixture, public ::testing::WithParamInterface<NotTakenCase> {};

TEST_P(SaveNotTakenTest, IsToldAndTheSetupStays)
{
    const NotTakenCase& c = GetParam();
    c.arrange(machine);
    ChooseRole(state, kCliente4);
    Platform p = platform();
    EXPECT_EQ(SaveOutcome::Incomplete, Save(state, p));
    ASSERT_EQ(1u, machine.shown.size());
    EXPECT_EQ(c.kind, machine.shown[0].kind);
    EXPECT_EQ(c.text, machine.shown[0].text);
    EXPECT_EQ(kNewProfile, machine.files[kProfile]);
    EXPECT_EQ("\"" + kExe + "\" --connect cliente4.ovpn",
              machine.registry["HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN"]);
}

INSTANTIATE_TEST_SUITE_P(
    OpenVpnGui, SaveNotTakenTest,
    ::testing::Values(
        NotTakenCase{"LaunchFails",
                     [](testing::FakeMachine& m) {
                         m.fault = testing::Fault{"launch", {3, "The system cannot find the path specified."}};
                     },
                     MessageKind::Error,
                     "Não foi possível iniciar o OpenVPN GUI (The system cannot find the path specified). O perfil e "
                     "a inicialização automática já foram gravados: ele conectará no próximo logon."},
        NotTakenCase{"RunningInstanceNeverReady",
                     [](testing::FakeMachine& m) {
                         m.guiRunning = true;
                         m.readyAfter = -1;
                     },
                     MessageKind::Warning, ProfileNotTakenText("cliente4.ovpn")}),
    [](const auto& row) { return std::string(row.param.name); });

// The launch is prepared (the desktop's shell reached meanwhile) only where one will follow:
// not for a running OpenVPN GUI, which gets commands, nor in session 0, which starts nothing.
TEST_F(SaveFixture, TheLaunchIsPreparedOnlyWhereOneFollows)
{
    const struct {
        const char* what;
        bool guiRunning;
        bool startGui;
        bool prepared;
    } cases[] = {
        {"no OpenVPN GUI running", false, true, true},
        {"OpenVPN GUI running", true, true, false},
        {"session 0", false, false, false},
    };
    ChooseRole(state, kCliente4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        machine.journal.clear();
        machine.guiRunning = c.guiRunning;
        state.startGui = c.startGui;
        Platform p = platform();
        ASSERT_EQ(SaveOutcome::Finished, Save(state, p));
        const auto& journal = machine.journal;
        const auto prepared = std::find(journal.begin(), journal.end(), "prepare launch");
        EXPECT_EQ(c.prepared, prepared != journal.end());
        const auto launched = std::find_if(journal.begin(), journal.end(),
                                           [](const std::string& entry) { return entry.starts_with("launch "); });
        EXPECT_EQ(c.prepared, launched != journal.end());
        EXPECT_LE(prepared - journal.begin(), launched - journal.begin());
    }
}

TEST(ProfileNotTaken, SaysWhatIsDoneAndHowToConnectByHand)
{
    const std::string text = ProfileNotTakenText("cliente7.ovpn");
    EXPECT_NE(std::string::npos, text.find("O perfil cliente7.ovpn e a inicialização automática foram gravados"));
    EXPECT_NE(std::string::npos, text.find("cliente7 > Conectar"));
}

// OpenVPN GUI's own Run value (no arguments, as its installer writes it) would race ours at
// log-on, wherever the installer wrote it (the account's hive, the machine's, its 32-bit view)
// and however it spells the program: the save gives each our command. Values of other
// programs, and of another installation's OpenVPN GUI, are left alone.
TEST_F(SaveFixture, EveryRunValueOfThisOpenVpnGuiGetsTheSameCommand)
{
    const std::string run = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\";
    machine.aliases["C:\\OPENVPN\\BIN\\OPENVP~1.EXE"] = kExe;
    machine.files["D:\\Outro\\bin\\openvpn-gui.exe"] = "MZ";
    const std::map<std::string, std::string> ours{
        {"HKCU" + run + "OpenVPN-GUI", "\"" + kExe + "\""},
        {"HKLM" + run + "OpenVPN-GUI", "C:\\OPENVPN\\BIN\\OPENVP~1.EXE"},
        {"HKLM32" + run + "OpenVPN-GUI", "\"C:\\OpenVPN\\bin\\..\\bin\\openvpn-gui.exe\""},
    };
    const std::map<std::string, std::string> others{
        {"HKCU" + run + "Other", "C:\\Tools\\other.exe --connect cliente4.ovpn"},
        {"HKLM" + run + "Outro", "\"D:\\Outro\\bin\\openvpn-gui.exe\""},
    };
    for (const auto* values : {&ours, &others})
        machine.registry.insert(values->begin(), values->end());
    ChooseRole(state, kCliente4);
    Platform p = platform();
    ASSERT_EQ(SaveOutcome::Finished, Save(state, p));
    for (const auto& [value, data] : ours)
        EXPECT_EQ("\"" + kExe + "\" --connect cliente4.ovpn", machine.registry[value]) << value;
    for (const auto& [value, data] : others)
        EXPECT_EQ(data, machine.registry[value]) << value;
}

// The program as the log-on command names it: its full path without "." or ".." steps, however
// it was typed.
TEST_F(SaveFixture, TheLogOnCommandNamesTheProgramPlainly)
{
    state.executablePath = "C:\\OpenVPN\\bin\\.\\..\\bin\\openvpn-gui.exe";
    ChooseRole(state, kCliente4);
    Platform p = platform();
    ASSERT_EQ(SaveOutcome::Finished, Save(state, p));
    EXPECT_EQ("\"" + kExe + "\" --connect cliente4.ovpn",
              machine.registry["HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN"]);
}

TEST_F(SaveFixture, TheSetIsReplacedInOrderAndPutBackInReverse)
{
    machine.fault = testing::Fault{ReplaceOp(kProfile), kDenied};
    ChooseRole(state, kCliente4);
    SaveError();
    std::vector<std::string> moves;
    for (const std::string& entry : machine.journal) {
        if (entry.starts_with("move "))
            moves.push_back(entry);
    }
    EXPECT_EQ((std::vector<std::string>{ReplaceOp(kCa), ReplaceOp(kCrt), ReplaceOp(kKey), ReplaceOp(kProfile),
                                        PutBackOp(kKey), PutBackOp(kCrt), PutBackOp(kCa)}),
              moves);
}

// A file that cannot be put back is said, and its old version stays aside, named by the
// journal, until the next save puts it back.
TEST_F(SaveFixture, AFileThatCannotBePutBackIsToldAndGoesBackAtTheNextSave)
{
    const auto before = machine.files;
    machine.fault = testing::Fault{ReplaceOp(kProfile), kDenied};
    machine.moreFaults = {testing::Fault{PutBackOp(kCrt), {32, "The process cannot access the file."}}};
    ChooseRole(state, kCliente4);
    EXPECT_EQ("File access denied. Could not put back \"" + kCrt +
                  "\": the earlier version is kept beside it as a .bak file and goes back at the next save",
              SaveError());
    EXPECT_EQ(machine.items[11], machine.files[kCrt]);                    // still new
    EXPECT_EQ("old cliente4.crt", machine.files[kCrt + ".268-0.bak"]);  // the old one kept, not dropped
    EXPECT_EQ("old cliente4.key", machine.files[kKey]);                   // the others put back
    EXPECT_EQ("old ca.crt", machine.files[kCa]);
    EXPECT_FALSE(machine.files.count(kProfile + ".268-0.tmp"));           // no new file left behind

    // The next save, with the profile freed, first gives the certificate its old file back.
    machine.moreFaults.clear();
    machine.items[11] = "-----BEGIN other certificate\n";
    machine.items.erase(12);
    EXPECT_EQ("Resource 12 not found", SaveError());
    EXPECT_EQ(before, machine.files);
}

TEST_F(SaveFixture, ATargetThatDidNotExistIsRemovedAgainWhenTheSetIsPutBack)
{
    machine.files.erase(kCrt);
    machine.fault = testing::Fault{ReplaceOp(kProfile), kDenied};
    ChooseRole(state, kCliente4);
    SaveError();
    EXPECT_FALSE(machine.files.count(kCrt));
    EXPECT_EQ("old cliente4.key", machine.files[kKey]);
    EXPECT_EQ(machine.UserFiles(), machine.files);
}

// Only what a journal names is ever removed: files that merely look like the tool's own
// side files stay, even under its exact pattern.
TEST_F(SaveFixture, AnAdministratorsLookAlikeFilesSurvive)
{
    const std::vector<std::string> lookAlikes{InConfig("cliente4.ovpn.2024-05.bak"), InConfig("cliente4.key.2023-12.tmp"),
                                              kKey + ".268-0.bak", kProfile + ".268-0.tmp"};
    for (const std::string& path : lookAlikes)
        machine.files[path] = "the administrator's";
    ChooseRole(state, kCliente4);
    Platform p = platform();
    ASSERT_EQ(SaveOutcome::Finished, Save(state, p));
    for (const std::string& path : lookAlikes)
        EXPECT_EQ("the administrator's", machine.files[path]) << path;
    EXPECT_EQ(machine.items[12], machine.files[kKey]);
    EXPECT_FALSE(machine.files.count(kJournalPath));
}

// An executable at the root of a drive or share leaves no installation to write into.
TEST_F(SaveFixture, AnExecutableAtADriveOrShareRootIsRefused)
{
    for (const std::string exe : {"C:\\openvpn-gui.exe", "\\\\server\\share\\openvpn-gui.exe"}) {
        SCOPED_TRACE(exe);
        machine.files[exe] = "MZ";
        machine.folders.insert("\\config");
        machine.shown.clear();
        state.executablePath = exe;
        ChooseRole(state, kCliente4);
        const auto before = machine.files;
        Platform p = platform();
        EXPECT_EQ(SaveOutcome::Stopped, Save(state, p));
        EXPECT_EQ(before, machine.files);
        EXPECT_EQ(1u, machine.registry.size()) << "only the installer's key";
        ASSERT_EQ(1u, machine.shown.size());
        EXPECT_EQ(MessageKind::Warning, machine.shown[0].kind);
        EXPECT_EQ(texts::kNoInstallationRoot, machine.shown[0].text);
    }
}

TEST_F(SaveFixture, AProfilePathOf259UnitsIsWritten)
{
    // \config\cliente10.ovpn is 22 units: a root of 237 makes a path of 259.
    state.installRoot = "C:\\" + std::string(234, 'r');
    machine.folders = {state.installRoot + "\\config"};
    machine.registry["HKLM\\SOFTWARE\\OpenVPN\\"] = state.installRoot;
    ChooseRole(state, 10);
    Platform p = platform();
    EXPECT_EQ(SaveOutcome::Finished, Save(state, p));
    EXPECT_TRUE(machine.files.count(state.installRoot + "\\config\\cliente10.ovpn"));
}

TEST_F(SaveFixture, ASecondSaveAfterAFailureRewritesEverything)
{
    machine.items.erase(11);
    ChooseRole(state, kCliente4);
    EXPECT_EQ("Resource 11 not found", SaveError());
    machine.items[11] = "-----BEGIN late certificate\n";
    Platform p = platform();
    ASSERT_EQ(SaveOutcome::Finished, Save(state, p));
    EXPECT_EQ("-----BEGIN late certificate\n", machine.files[kCrt]);
    EXPECT_EQ(machine.items[1], machine.files[kCa]);
}

// A path typed in the field is used as a browsed one would be: the files go to the folder
// of the installation it names. A path that was detected or browsed and not edited keeps
// the root it gave.
struct TypedCase {
    const char* name;
    bool defaultInstalled;
    std::string browsed;  // confirmed in the dialog, or empty
    std::string typed;    // typed over the field afterwards, or empty
    std::string root;     // where the files go
    // OpenVPN GUI lists C:\Program Files\OpenVPN\config, the installer having recorded no
    // other place: a profile written elsewhere is told, not claimed.
    SaveOutcome outcome;
};

constexpr SaveOutcome kElsewhere = SaveOutcome::Incomplete;

class TypedPathTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedPathTest, TheFilesGoToTheInstallationTheFieldNames)
{
    const TypedCase& c = GetParam();
    testing::FakeMachine machine;
    for (const std::string root : {"C:\\Program Files\\OpenVPN", "C:\\OV2", "D:\\VPN"}) {
        machine.folders.insert(root + "\\config");
        machine.files[root + "\\bin\\openvpn-gui.exe"] = "MZ";
    }
    if (!c.defaultInstalled)
        machine.files.erase("C:\\Program Files\\OpenVPN\\bin\\openvpn-gui.exe");
    for (int item = 1; item <= 24; ++item)
        machine.items[item] = Item(item);

    SetupState state;
    DetectDefaultInstallation(state, machine, machine);
    if (!c.browsed.empty())
        ChooseExecutable(state, c.browsed, machine);
    if (!c.typed.empty())
        state.executablePath = c.typed;
    ChooseRole(state, kServerOption);
    Platform p = machine.platform();
    ASSERT_EQ(c.outcome, Save(state, p));
    EXPECT_TRUE(machine.files.count(c.root + "\\config\\server.ovpn"));
    EXPECT_EQ(c.root, state.installRoot);
    EXPECT_EQ(1, std::count_if(machine.files.begin(), machine.files.end(),
                               [](const auto& file) { return file.first.ends_with("server.ovpn"); }));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TypedPathTest,
    ::testing::Values(
        TypedCase{"Detected", true, "", "", "C:\\Program Files\\OpenVPN", SaveOutcome::Finished},
        TypedCase{"TypedOverTheDetectedOne", true, "", "C:\\OV2\\bin\\openvpn-gui.exe", "C:\\OV2", kElsewhere},
        TypedCase{"TypedWithoutADefaultInstallation", false, "", "C:\\OV2\\bin\\openvpn-gui.exe", "C:\\OV2", kElsewhere},
        TypedCase{"Browsed", false, "D:\\VPN\\bin\\openvpn-gui.exe", "", "D:\\VPN", kElsewhere},
        TypedCase{"BrowsedThenRetypedTheSame", false, "D:\\VPN\\bin\\openvpn-gui.exe", "D:\\VPN\\bin\\openvpn-gui.exe",
                  "D:\\VPN", kElsewhere},
        TypedCase{"BrowsedThenTypedAnother", false, "D:\\VPN\\bin\\openvpn-gui.exe", "C:\\OV2\\bin\\openvpn-gui.exe",
                  "C:\\OV2", kElsewhere}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(HoldsPemBlock, LooksForABeginLineAnywhere)
{
    EXPECT_TRUE(HoldsPemBlock("-----BEGIN CERTIFICATE-----\n"));
    EXPECT_TRUE(HoldsPemBlock("Certificate:\n    Data:\n-----BEGIN CERTIFICATE-----\nMII\n"));
    EXPECT_TRUE(HoldsPemBlock("text\r\n-----BEGIN PRIVATE KEY-----\r\n"));
    EXPECT_FALSE(HoldsPemBlock("-----BEGIN-----\n"));
    EXPECT_FALSE(HoldsPemBlock("  -----BEGIN CERTIFICATE-----\n"));
    EXPECT_FALSE(HoldsPemBlock(""));
}

}  // namespace
}  // namespace prumo
