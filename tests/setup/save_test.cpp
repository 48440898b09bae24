/*
 * Runs Save on a fake machine whose journal records each platform operation in order, then
 * compares that journal, the files left behind, their protections and the registry with what each
 * role should produce. The fixture gives a config folder that already holds older files of both
 * roles and a bundle of 24 items, so a test can tell untouched files from replaced ones. Failure
 * tests remove a bundle item or inject a fault at one named operation and require Save to throw
 * with the user's text and leave every file either old or wholly new. FoldedJournal and Deployment
 * build the compact expected sequences.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fakes.h"
#include "setup/errors.h"
#include "setup/profile.h"
#include "setup/save.h"

namespace prumo {
namespace {

const std::string kExe = "C:\\OpenVPN\\bin\\openvpn-gui.exe";
const std::string kConfig = "C:\\VPN\\config";
// Passed to ChooseRole as a client option; the tests expect this client to deploy bundle items 11
// and 12.
constexpr std::size_t kCliente4 = 4;

std::string InConfig(const std::string& name) { return kConfig + "\\" + name; }

// A machine with a configuration folder that already holds an older setup of every role
// and a full bundle.
struct SaveFixture : ::testing::Test {
    testing::FakeMachine machine;
    SetupState state;

    void SetUp() override
    {
        machine.folders.insert(kConfig);
        // Every item gets a header with its own number, so bytes placed from one item can never
        // match another's.
        for (int item = 1; item <= 24; ++item)
            machine.items[item] = "-----BEGIN ITEM " + std::to_string(item) + "-----\nbody\n";
        for (const char* name : {"ca.crt", "dh4096.pem", "server.crt", "server.key", "server.ovpn",
                                 "cliente4.crt", "cliente4.key", "cliente4.ovpn"})
            machine.files[InConfig(name)] = std::string("old ") + name;
        // The config folder is the root plus "\config"; the port is not set here, and the expected
        // profiles take it as "8899".
        state.edCaminhoExe = kExe;
        state.s_caminho_conf = "C:\\VPN";
        state.edIP = "vpn.example.org";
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
};

// The five journal steps one bundle item takes: read the item, create a staged file, write it,
// finish it and replace the target with it.
std::vector<std::string> Deployment(int item, const std::string& name)
{
    const std::string path = InConfig(name);
    return {"read " + std::to_string(item), "create " + path, "write " + path, "finish " + path, "replace " + path};
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(SaveFixture, ServerPlacesTheCaThenTheProfileAroundItsOwnItemsThenRegistersAndLaunches)
{
    ChooseRole(state, kServerOption);
    Platform p = platform();
    ASSERT_EQ(SaveOutcome::Finished, Save(state, p));

    const std::string profile = InConfig("server.ovpn");
    // The profile is checked and created after the CA is placed, and its first 15 lines are
    // written before the role's items are placed; the server's remaining 9 lines follow them, then
    // the pause, the Run value and the launch.
    EXPECT_EQ(Concat({Deployment(1, "ca.crt"),
                      {"check " + profile, "create " + profile, "write " + profile + " x15"},
                      Deployment(2, "dh4096.pem"), Deployment(3, "server.crt"), Deployment(4, "server.key"),
                      {"write " + profile + " x9", "finish " + profile, "replace " + profile, "sleep 500",
                       "registry \"" + kExe + "\" --connect server.ovpn",
                       "launch " + kExe + "| --connect server.ovpn",
                       "message Configurações aplicadas com sucesso!"}}),
              FoldedJournal());

    EXPECT_EQ(ProfileBytes(CommonBlock(), ServerBlock("C:\\VPN", "8899")), machine.files[profile]);
    for (int item : {1, 2, 3, 4}) {
        // Indexed by item number, so index 0 is an unused placeholder.
        const char* names[] = {"", "ca.crt", "dh4096.pem", "server.crt", "server.key"};
        EXPECT_EQ(machine.items[item], machine.files[InConfig(names[item])]) << item;
        // Only server.key, item 4, gets the private-key protection; the others inherit the
        // folder's.
        EXPECT_EQ(item == 4 ? Protection::PrivateKey : Protection::Inherited, machine.protection[InConfig(names[item])]);
    }
    // After a finished save, arqtemp holds the last item file placed, the key.
    EXPECT_EQ(InConfig("server.key"), state.arqtemp);
    ASSERT_EQ(1u, machine.shown.size());
    EXPECT_EQ(MessageKind::Confirmation, machine.shown[0].kind);
}

TEST_F(SaveFixture, ClientReplacesTheCaAndLeavesTheServersFilesAlone)
{
    ChooseRole(state, kCliente4);
    Platform p = platform();
    ASSERT_EQ(SaveOutcome::Finished, Save(state, p));

    const std::string profile = InConfig("cliente4.ovpn");
    EXPECT_EQ(Concat({Deployment(1, "ca.crt"),
                      {"check " + profile, "create " + profile, "write " + profile + " x15"},
                      Deployment(11, "cliente4.crt"), Deployment(12, "cliente4.key"),
                      {"write " + profile + " x7", "finish " + profile, "replace " + profile, "sleep 500",
                       "registry \"" + kExe + "\" --connect cliente4.ovpn",
                       "launch " + kExe + "| --connect cliente4.ovpn",
                       "message Configurações aplicadas com sucesso!"}}),
              FoldedJournal());

    EXPECT_EQ(ProfileBytes(CommonBlock(), ClientBlock("C:\\VPN", "cliente4", "vpn.example.org", "8899")),
              machine.files[profile]);
    EXPECT_EQ(machine.items[12], machine.files[InConfig("cliente4.key")]);
    EXPECT_EQ(Protection::PrivateKey, machine.protection[InConfig("cliente4.key")]);
    EXPECT_EQ(Protection::Inherited, machine.protection[InConfig("cliente4.crt")]);
    // Files of the server role keep their old bytes, since a client save neither reads nor
    // replaces them.
    for (const char* name : {"dh4096.pem", "server.crt", "server.key", "server.ovpn"})
        EXPECT_EQ(std::string("old ") + name, machine.files[InConfig(name)]);
    EXPECT_EQ("\"" + kExe + "\" --connect cliente4.ovpn",
              machine.registry["Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN"]);
}

TEST_F(SaveFixture, AWarningTouchesNothing)
{
    Platform p = platform();
    // With no role chosen, Save stops on a warning and the journal holds only the message.
    EXPECT_EQ(SaveOutcome::Stopped, Save(state, p));
    EXPECT_EQ(std::vector<std::string>{"message Informe todos os dados!"}, machine.journal);
}

const std::string kCa = InConfig("ca.crt");
const std::string kCrt = InConfig("cliente4.crt");
const std::string kKey = InConfig("cliente4.key");
const std::string kProfile = InConfig("cliente4.ovpn");

// OldOrWhollyNew lets each file be either unchanged or complete; AllNew also requires all four
// files to be new, for failures that come after they are all placed.
enum class After { OldOrWhollyNew, AllNew };

struct FailureCase {
    const char* name;
    // The fault names a journal operation; an empty operation means no fault is injected.
    int missingItem;  // 0: none
    testing::Fault fault;
    std::string text;  // what the user is shown, before the default box adds its full stop
    After files = After::OldOrWhollyNew;
};

class SaveFailureTest : public SaveFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SaveFailureTest, StopsWithTheTextAndLeavesEveryFileOldOrWhollyNew)
{
    const FailureCase& c = GetParam();
    if (c.missingItem)
        machine.items.erase(c.missingItem);
    if (!c.fault.operation.empty())
        machine.fault = c.fault;
    // Snapshot of every file before the save, the reference for "old".
    const auto before = machine.files;
    ChooseRole(state, kCliente4);

    Platform p = platform();
    try {
        Save(state, p);
        FAIL() << "the save went through";
    } catch (const SetupError& e) {
        EXPECT_EQ(c.text, e.what());
    }

    // No staged temporary may remain and no message box may appear: the failure reaches the caller
    // as a SetupError instead.
    EXPECT_TRUE(machine.temporaries.empty());
    EXPECT_TRUE(machine.shown.empty());
    const std::map<std::string, std::string> wholeNew{
        {kCa, machine.items[1]},
        {kCrt, machine.items[11]},
        {kKey, machine.items[12]},
        {kProfile, ProfileBytes(CommonBlock(), ClientBlock("C:\\VPN", "cliente4", "vpn.example.org", "8899"))},
    };
    // A file counts only if it equals its old bytes or its full new bytes, so a partly written or
    // staged file fails the check.
    for (const auto& [path, bytes] : machine.files) {
        const bool old = before.count(path) && before.at(path) == bytes;
        const bool whole = wholeNew.count(path) && wholeNew.at(path) == bytes;
        EXPECT_TRUE(old || whole) << path << " holds " << bytes;
    }
    if (c.files == After::AllNew) {
        for (const auto& [path, bytes] : wholeNew)
            EXPECT_EQ(bytes, machine.files[path]) << path;
    }
    // Only an injected launch fault may leave the journal ending on a launch entry; every other
    // failure stops before the launch.
    const bool launched = !machine.journal.empty() && machine.journal.back().starts_with("launch");
    EXPECT_EQ(c.fault.operation == "launch", launched);
}

// The trailing full stop and spaces of the system text are dropped in the shown text, as in
// "Cannot create file ... Access is denied".
const SystemError kDenied{5, "Access is denied.  "};

INSTANTIATE_TEST_SUITE_P(
    EachStep, SaveFailureTest,
    ::testing::Values(
        FailureCase{"CaMissing", 1, {}, "Resource 1 not found"},
        FailureCase{"KeyMissing", 12, {}, "Resource 12 not found"},
        FailureCase{"CaNotCreated", 0, {"create " + kCa, kDenied},
                    "Cannot create file \"" + kCa + "\". Access is denied"},
        FailureCase{"CaNotWritten", 0, {"write " + kCa, {112, "x"}}, "Stream write error"},
        FailureCase{"CertificateNotFlushed", 0, {"finish " + kCrt, {112, "x"}}, "Stream write error"},
        FailureCase{"KeyNotReplaced", 0, {"replace " + kKey, kDenied},
                    "Cannot create file \"" + kKey + "\". Access is denied"},
        FailureCase{"ProfileHeld", 0, {"check " + kProfile, {32, "x"}}, "I/O error 32"},
        FailureCase{"ProfileNotCreated", 0, {"create " + kProfile, {112, "x"}}, "I/O error 112"},
        FailureCase{"CommonLineFails", 0, {"write " + kProfile, {112, "x"}, 3}, "I/O error 112"},
        FailureCase{"RoleLineFails", 0, {"write " + kProfile, {5, "x"}, 20}, "File access denied"},
        FailureCase{"ProfileNotFlushed", 0, {"finish " + kProfile, {101, "x"}}, "Disk full"},
        FailureCase{"ProfileNotReplaced", 0, {"replace " + kProfile, {3, "x"}},
                    "Invalid file name - " + kProfile},
        FailureCase{"RunKeyNotCreated", 0, {"registry key", kDenied},
                    "Failed to create key Software\\Microsoft\\Windows\\CurrentVersion\\Run. Access is denied",
                    After::AllNew},
        FailureCase{"RunValueNotSet", 0, {"registry value", {1009, "The configuration registry database is corrupt."}},
                    "Failed to set data for 'OpenVPN'. The configuration registry database is corrupt", After::AllNew},
        FailureCase{"LaunchFails", 0, {"launch", {2, "The system cannot find the file specified."}},
                    "The system cannot find the file specified."}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SaveFixture, AHeldProfileStopsBeforeTheRolesOwnFilesAreTouched)
{
    // The profile's check runs before items 11 and 12 are read, so no journal entry may name the
    // client's certificate or key.
    machine.fault = testing::Fault{"check " + kProfile, {32, "The process cannot access the file."}};
    ChooseRole(state, kCliente4);
    Platform p = platform();
    EXPECT_THROW(Save(state, p), SetupError);
    for (const std::string& entry : machine.journal) {
        EXPECT_EQ(std::string::npos, entry.find(kCrt)) << entry;
        EXPECT_EQ(std::string::npos, entry.find(kKey)) << entry;
    }
}

TEST_F(SaveFixture, AMissingConfigFolderStopsAtTheCa)
{
    machine.folders.clear();
    ChooseRole(state, kServerOption);
    Platform p = platform();
    try {
        Save(state, p);
        FAIL();
    } catch (const SetupError& e) {
        // With no config folder, the first create, the CA's, fails with the system's
        // path-not-found text.
        EXPECT_EQ("Cannot create file \"" + kCa + "\". The system cannot find the path specified", e.what());
    }
}

TEST_F(SaveFixture, AProfilePathOver259UnitsFailsBeforeItIsOpened)
{
    // \config\cliente10.ovpn is 22 units: a root of 237 makes a path of 259, one of 238
    // makes 260; "ca.crt" fits either way.
    for (const std::size_t rootLength : {std::size_t{237}, std::size_t{238}}) {
        SCOPED_TRACE(rootLength);
        machine.journal.clear();
        // "C:\" plus rootLength - 3 letters gives a root of exactly rootLength units.
        state.s_caminho_conf = "C:\\" + std::string(rootLength - 3, 'r');
        // Replaces the folder set, so only this root's config folder exists.
        machine.folders = {state.s_caminho_conf + "\\config"};
        ChooseRole(state, 10);
        Platform p = platform();
        const std::string profile = state.s_caminho_conf + "\\config\\cliente10.ovpn";
        if (rootLength == 237) {
            EXPECT_EQ(SaveOutcome::Finished, Save(state, p));
            EXPECT_TRUE(machine.files.count(profile));
            continue;
        }
        try {
            Save(state, p);
            FAIL();
        } catch (const SetupError& e) {
            EXPECT_EQ("Invalid file name - " + profile, e.what());
        }
        // The CA is placed before the over-long profile path is refused, so the length is checked
        // at the profile's turn and not before the save starts.
        EXPECT_TRUE(machine.files.count(state.s_caminho_conf + "\\config\\ca.crt"));
        for (const std::string& entry : machine.journal)
            EXPECT_NE("create " + profile, entry);
    }
}

// The first save fails at item 11 after the CA is placed; the second must replace the certificate
// with the late bytes and still place the CA from item 1.
TEST_F(SaveFixture, ASecondSaveAfterAFailureRewritesEverything)
{
    machine.items.erase(11);
    ChooseRole(state, kCliente4);
    Platform p = platform();
    EXPECT_THROW(Save(state, p), SetupError);
    machine.items[11] = "late certificate\n";
    ASSERT_EQ(SaveOutcome::Finished, Save(state, p));
    EXPECT_EQ("late certificate\n", machine.files[kCrt]);
    EXPECT_EQ(machine.items[1], machine.files[kCa]);
}

}  // namespace
}  // namespace prumo
