#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "fakes.h"
#include "setup/errors.h"
#include "setup/file_set.h"
#include "setup/strings.h"
#include "setup/installation_lock.h"
#include "setup/save.h"
#include "setup/texts.h"

namespace prumo {
namespace {

const std::string kConfig = "C:\\VPN\\config";
const std::string kJournal = kConfig + "\\Prumo.journal";
const std::string kExe = "C:\\VPN\\bin\\openvpn-gui.exe";
constexpr std::size_t kCliente4 = 4;

std::string InConfig(const std::string& name) { return kConfig + "\\" + name; }

// What a journal in the installation's config folder may name.
SetScope Scope() { return {{kConfig}, kExe}; }

using Files = std::map<std::string, std::string>;

// A machine whose config folder holds an older client 4 set without its certificate (so the
// set both replaces files and adds one), a server file the save leaves alone, and an
// administrator's own copies under names like the tool's side files.
testing::FakeMachine OlderSetup(bool hardLinks)
{
    testing::FakeMachine machine;
    machine.hardLinks = hardLinks;
    machine.folders.insert(kConfig);
    machine.files[kExe] = "MZ";
    for (int item = 1; item <= 24; ++item)
        machine.items[item] = "-----BEGIN ITEM " + std::to_string(item) + "-----\n";
    for (const char* name : {"ca.crt", "cliente4.key", "cliente4.ovpn", "server.key", "cliente4.ovpn.2024-05.bak",
                             "cliente4.key.2023-12.tmp", "ca.crt.12-0.bak"})
        machine.files[InConfig(name)] = std::string("old ") + name;
    // The installer recorded the installation, so OpenVPN GUI lists its config folder.
    machine.registry["HKLM\\SOFTWARE\\OpenVPN\\"] = "C:\\VPN";
    return machine;
}

SetupState Cliente4()
{
    SetupState state;
    state.executablePath = kExe;
    state.installRoot = "C:\\VPN";
    state.rootDerivedFrom = kExe;
    state.serverAddress = "vpn.example.org";
    ChooseRole(state, kCliente4);
    return state;
}

// Runs `work` on the machine, killed after `changes` changes to files; false when it ended
// before that.
bool RunKilled(testing::FakeMachine& machine, int changes, const std::function<void(testing::FakeMachine&)>& work)
{
    machine.killAfterChanges = changes;
    bool killed = false;
    try {
        work(machine);
    } catch (const testing::Killed&) {
        killed = true;
    }
    machine.killAfterChanges.reset();
    machine.changes = 0;
    machine.killed = false;
    return killed;
}

// Kills `work` after each change it makes to files, in turn, and checks that the next start
// finds a whole set, the old or the new, with nothing of the tool's left beside it.
void ExpectEveryKillRecovered(bool hardLinks, const std::function<void(testing::FakeMachine&)>& work)
{
    const testing::FakeMachine start = OlderSetup(hardLinks);
    testing::FakeMachine finished = start;
    work(finished);
    const Files before = start.files, after = finished.files;
    ASSERT_NE(before, after);

    int rolledBack = 0, completed = 0;
    for (int changes = 1;; ++changes) {
        SCOPED_TRACE("killed after change " + std::to_string(changes));
        testing::FakeMachine machine = start;
        if (!RunKilled(machine, changes, work))
            break;
        const Recovery recovery = RecoverInterruptedSet(machine, machine, kConfig, Scope());
        if (machine.files == before) {
            rolledBack += recovery.outcome == Recovery::Outcome::RolledBack;
            EXPECT_NE(Recovery::Outcome::Finished, recovery.outcome);
        } else {
            EXPECT_EQ(after, machine.files) << "neither the old set nor the new";
            completed += recovery.outcome == Recovery::Outcome::Finished;
            EXPECT_NE(Recovery::Outcome::RolledBack, recovery.outcome);
        }
        // Found and put right once: a second start finds nothing.
        EXPECT_EQ(Recovery::Outcome::NothingFound, RecoverInterruptedSet(machine, machine, kConfig, Scope()).outcome);
    }
    // Kills came both while targets were changing and once the set was in.
    EXPECT_GT(rolledBack, 1);
    EXPECT_GE(completed, 1);
}

class KilledSave : public ::testing::TestWithParam<bool> {};

TEST_P(KilledSave, TheNextStartFindsAWholeSet)
{
    ExpectEveryKillRecovered(GetParam(), [](testing::FakeMachine& machine) {
        SetupState state = Cliente4();
        Platform platform = machine.platform();
        ASSERT_EQ(SaveOutcome::Finished, Save(state, platform));
    });
}

// The same for a set that also takes a file away, as moving a profile elsewhere does.
TEST_P(KilledSave, ASetThatRemovesAFileToo)
{
    ExpectEveryKillRecovered(GetParam(), [](testing::FakeMachine& machine) {
        FileSet set(machine, machine, kConfig, machine.processTag);
        // Removals may be named first: the new files' indices still name them.
        set.Remove(InConfig("absent.key"));  // not there: nothing to do
        set.Remove(InConfig("server.key"));
        const std::size_t profile = set.Replace(InConfig("cliente4.ovpn"), Protection::Inherited);
        const std::size_t certificate = set.Replace(InConfig("cliente4.crt"), Protection::Inherited);
        ASSERT_FALSE(set.Begin());
        for (const std::size_t index : {profile, certificate}) {
            std::unique_ptr<NewFile> file;
            ASSERT_FALSE(set.Create(index, file));
            ASSERT_FALSE(file->Write("new " + std::to_string(index)));
            ASSERT_FALSE(file->Finish());
        }
        ASSERT_FALSE(set.Apply());
        EXPECT_FALSE(machine.files.count(InConfig("server.key")));
        EXPECT_EQ("new " + std::to_string(profile), machine.files[InConfig("cliente4.ovpn")]);
        EXPECT_EQ("new " + std::to_string(certificate), machine.files[InConfig("cliente4.crt")]);
    });
}

INSTANTIATE_TEST_SUITE_P(Volumes, KilledSave, ::testing::Values(true, false),
                         [](const auto& row) { return row.param ? "WithHardLinks" : "WithoutHardLinks"; });

// The next save puts the interrupted set right, says so, and then saves whole.
TEST(KilledSave, TheNextSaveSaysWhatItPutRightAndSaves)
{
    testing::FakeMachine machine = OlderSetup(true);
    SetupState state = Cliente4();
    testing::FakeMachine clean = machine;
    Platform cleanPlatform = clean.platform();
    ASSERT_EQ(SaveOutcome::Finished, Save(state, cleanPlatform));

    // Killed once the journal says targets change: 1 journal head + 3 credentials of one
    // write each + 16 profile writes... found by the first link.
    int changes = 1;
    for (;; ++changes) {
        testing::FakeMachine probe = machine;
        SetupState s = Cliente4();
        ASSERT_TRUE(RunKilled(probe, changes, [&](testing::FakeMachine& m) {
            Platform p = m.platform();
            Save(s, p);
        }));
        if (probe.journal.back().starts_with("link "))
            break;
    }
    SetupState first = Cliente4();
    ASSERT_TRUE(RunKilled(machine, changes, [&](testing::FakeMachine& m) {
        Platform p = m.platform();
        Save(first, p);
    }));
    Platform platform = machine.platform();
    ASSERT_EQ(SaveOutcome::Finished, Save(state, platform));
    EXPECT_EQ(clean.files, machine.files);
    ASSERT_EQ(2u, machine.shown.size());
    EXPECT_EQ(MessageKind::Warning, machine.shown[0].kind);
    EXPECT_EQ("Uma gravação anterior foi interrompida no meio; os seus arquivos voltaram ao que eram antes dela: " +
                  InConfig("ca.crt") + ", " + InConfig("cliente4.crt") + ", " + InConfig("cliente4.key") + ", " +
                  InConfig("cliente4.ovpn") + ", HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN.",
              machine.shown[0].text);
}

// A rollback that fails stops with the files named; the journal stays, and the next start
// finishes the job.
TEST(KilledSave, APutBackThatFailsIsNamedAndTriedAgainNextTime)
{
    testing::FakeMachine machine = OlderSetup(true);
    const Files before = machine.files;
    // Killed right after the key went in: ca.crt and cliente4.key changed, the profile not.
    int changes = 1;
    for (;; ++changes) {
        testing::FakeMachine probe = machine;
        SetupState s = Cliente4();
        RunKilled(probe, changes, [&](testing::FakeMachine& m) {
            Platform p = m.platform();
            Save(s, p);
        });
        if (probe.journal.back() == "move " + InConfig("cliente4.key.268-0.tmp") + " -> " + InConfig("cliente4.key"))
            break;
    }
    SetupState state = Cliente4();
    ASSERT_TRUE(RunKilled(machine, changes, [&](testing::FakeMachine& m) {
        Platform p = m.platform();
        Save(state, p);
    }));

    machine.fault = testing::Fault{
        "move " + InConfig("cliente4.key.268-0.bak") + " -> " + InConfig("cliente4.key"), {32, "Held."}};
    try {
        RecoverInterruptedSet(machine, machine, kConfig, Scope());
        ADD_FAILURE() << "a failed put-back passed";
    } catch (const SetupError& e) {
        EXPECT_EQ("An interrupted save could not be undone: could not put back \"" + InConfig("cliente4.key") +
                      "\". Its journal \"" + kJournal + "\" is kept; nothing else was changed",
                  e.what());
    }
    EXPECT_TRUE(machine.files.count(kJournal));
    machine.fault.reset();
    EXPECT_EQ(Recovery::Outcome::RolledBack, RecoverInterruptedSet(machine, machine, kConfig, Scope()).outcome);
    EXPECT_EQ(before, machine.files);
}

// A journal cut short anywhere reads as a set whose files never changed; whole lines only
// count.
TEST(Journal, ReadsBackWhatWasWrittenAndTakesAHalfLineForNone)
{
    const std::vector<SetEntry> entries{
        {SetEntry::Kind::Replace, "C:\\c\\ca.crt", "C:\\c\\ca.crt.9-0.tmp", "C:\\c\\ca.crt.9-0.bak", true, {}},
        {SetEntry::Kind::Replace, "C:\\c\\x.crt", "C:\\c\\x.crt.9-0.tmp", "C:\\c\\x.crt.9-0.bak", false, {}},
        {SetEntry::Kind::Remove, "C:\\c\\old.ovpn", "", "C:\\c\\old.ovpn.9-0.bak", true, {}},
    };
    const std::string head = JournalHead(entries);
    const std::string whole = head + kJournalReplacing + kJournalCommitted;
    const std::optional<Journal> read = ParseJournal(whole);
    ASSERT_TRUE(read);
    EXPECT_EQ(Journal::Phase::Committed, read->phase);
    EXPECT_EQ(entries, read->entries);

    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(whole.substr(0, cut));
        const std::optional<Journal> partial = ParseJournal(whole.substr(0, cut));
        ASSERT_TRUE(partial);
        const Journal::Phase expected = cut < head.size()                                     ? Journal::Phase::Incomplete
                                        : cut < head.size() + std::string(kJournalReplacing).size() ? Journal::Phase::Staging
                                                                                              : Journal::Phase::Replacing;
        EXPECT_EQ(expected, partial->phase);
    }
    EXPECT_FALSE(ParseJournal("my own notes\n"));
    EXPECT_FALSE(ParseJournal(head + "replacing\nsomething else\n"));
}

// A file under the journal's name that is not one of ours is never acted on.
TEST(Journal, OneThatIsNotOursStopsTheSaveAndTouchesNothing)
{
    testing::FakeMachine machine = OlderSetup(true);
    machine.files[kJournal] = "remove\tC:\\VPN\\config\\ca.crt\n";
    const Files before = machine.files;
    SetupState state = Cliente4();
    Platform platform = machine.platform();
    try {
        Save(state, platform);
        ADD_FAILURE() << "saved past a journal it cannot read";
    } catch (const SetupError& e) {
        EXPECT_EQ(FillIn(texts::kForeignJournal, {kJournal}), e.what());
    }
    EXPECT_EQ(before, machine.files);
}

// One save at a time per installation: a second waits, and when the first keeps the folder
// too long it says so and changes nothing.
TEST(SaveLock, ASecondSaveWaitsThenStopsWithNothingChanged)
{
    testing::FakeMachine machine = OlderSetup(true);
    machine.lockedElsewhere.insert(kConfig);
    const Files before = machine.files;
    SetupState state = Cliente4();
    Platform platform = machine.platform();
    EXPECT_EQ(SaveOutcome::Busy, Save(state, platform));
    EXPECT_EQ(before, machine.files);
    EXPECT_EQ(1u, machine.registry.size()) << "only the installer's key";
    ASSERT_EQ(1u, machine.shown.size());
    EXPECT_EQ(MessageKind::Warning, machine.shown[0].kind);
    EXPECT_EQ(FillIn(texts::kSaveBusy, {kConfig}), machine.shown[0].text);
    EXPECT_EQ(std::vector<std::string>{FillIn(texts::kNoteWaitingForOtherSave, {kConfig})},
              std::vector<std::string>(machine.notes.begin() + 1, machine.notes.end()));
    EXPECT_NE(machine.journal.end(), std::find(machine.journal.begin(), machine.journal.end(),
                                               "lock " + kConfig + " (" + std::to_string(kLockWaitMs) + " ms)"));
}

// The lock is held from before the first check of the folder to after the hand-off.
TEST(SaveLock, IsHeldFromTheChecksToTheHandOff)
{
    testing::FakeMachine machine = OlderSetup(true);
    SetupState state = Cliente4();
    Platform platform = machine.platform();
    ASSERT_EQ(SaveOutcome::Finished, Save(state, platform));
    const auto at = [&](const std::string& prefix) {
        return std::find_if(machine.journal.begin(), machine.journal.end(),
                            [&](const std::string& e) { return e.starts_with(prefix); }) -
               machine.journal.begin();
    };
    EXPECT_LT(at("lock "), at("read 1"));
    EXPECT_LT(at("registry \""), at("firewall open"));
    EXPECT_LT(at("launch "), at("unlock "));
}

}  // namespace
}  // namespace prumo
