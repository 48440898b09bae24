#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "ports/fake_machine.h"
#include "setup/changes/change_kinds.h"
#include "setup/changes/file_set.h"
#include "setup/changes/installation_lock.h"
#include "setup/commands/remove.h"
#include "setup/commands/save.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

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

// What a kill can leave half done, and what the next start must find whole: the files and the
// registry values (the log-on start).
struct Kept {
    Files files;
    Files values;
    bool operator==(const Kept&) const = default;
};
Kept KeptOn(const testing::FakeMachine& machine) { return {machine.files, machine.registry}; }
void PrintTo(const Kept& kept, std::ostream* out)
{
    *out << ::testing::PrintToString(kept.files) << " and " << ::testing::PrintToString(kept.values);
}

const std::string kRunValue = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN";

SetupState Client(std::size_t id);

// A machine whose config folder holds an older client 4 set without its certificate (so the
// set both replaces files and adds one), a server file the save leaves alone, and an
// administrator's own copies under names like the tool's side files. `savedAsCliente4`: a
// save as client 4 followed, so its profile and log-on start are the tool's own.
testing::FakeMachine OlderSetup(bool hardLinks, bool savedAsCliente4 = false)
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
    if (savedAsCliente4) {
        SetupState state = Client(kCliente4);
        Platform platform = machine.platform();
        EXPECT_EQ(SaveOutcome::Finished, Save(state, platform));
        EXPECT_EQ("\"" + kExe + "\" --connect cliente4.ovpn", machine.registry[kRunValue]);
        machine.journal.clear();
        machine.shown.clear();
        machine.notes.clear();
    }
    return machine;
}

SetupState Client(std::size_t id)
{
    SetupState state;
    state.executablePath = kExe;
    state.installRoot = "C:\\VPN";
    state.rootDerivedFrom = kExe;
    state.serverAddress = "vpn.example.org";
    ChooseRole(state, id);
    return state;
}
SetupState Cliente4() { return Client(kCliente4); }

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

// Kills `work` after each change it makes to files and registry values, in turn, and checks
// that the next start finds a whole set, the old or the new, files and log-on start alike,
// with nothing of the tool's left beside it.
void ExpectEveryKillRecovered(bool hardLinks, const std::function<void(testing::FakeMachine&)>& work,
                              bool savedAsCliente4 = false)
{
    const testing::FakeMachine start = OlderSetup(hardLinks, savedAsCliente4);
    testing::FakeMachine finished = start;
    work(finished);
    const Kept before = KeptOn(start), after = KeptOn(finished);
    ASSERT_NE(before, after);

    int rolledBack = 0, completed = 0;
    for (int changes = 1;; ++changes) {
        SCOPED_TRACE("killed after change " + std::to_string(changes));
        testing::FakeMachine machine = start;
        if (!RunKilled(machine, changes, work))
            break;
        const Recovery recovery = RecoverInterruptedSet(machine, machine, kConfig, Scope());
        if (KeptOn(machine) == before) {
            rolledBack += recovery.outcome == Recovery::Outcome::RolledBack;
            EXPECT_NE(Recovery::Outcome::Finished, recovery.outcome);
        } else {
            EXPECT_EQ(after, KeptOn(machine)) << "neither the old set nor the new";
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

// A role change: the new role's files and the log-on start naming it go in together.
TEST_P(KilledSave, ARoleChangeMovesTheLogOnStartWithTheFiles)
{
    ExpectEveryKillRecovered(GetParam(), [](testing::FakeMachine& machine) {
        SetupState state = Client(5);
        Platform platform = machine.platform();
        ASSERT_EQ(SaveOutcome::Finished, Save(state, platform));
        ASSERT_EQ("\"" + kExe + "\" --connect cliente5.ovpn", machine.registry[kRunValue]);
        ASSERT_TRUE(machine.files.count(InConfig("cliente5.ovpn")));
    }, true);
}

// The way back: the role's files and its Run value go together.
TEST_P(KilledSave, ARemovalTakesTheLogOnStartWithTheFiles)
{
    ExpectEveryKillRecovered(GetParam(), [](testing::FakeMachine& machine) {
        Platform platform = machine.platform();
        ASSERT_EQ(RemovalOutcome::Removed, RemoveRole({kExe, "C:\\VPN"}, platform));
        ASSERT_FALSE(machine.registry.count(kRunValue));
    }, true);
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
                  InConfig("cliente4.ovpn") + ", HKEY_USERS\\" + machine.currentUserSid +
                  "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN.",
              machine.shown[0].text);
}

// Once the set is in, what cannot be cleaned up (an old file kept aside, the journal) is noted
// and left; the save is done, and the next one goes ahead over the leftovers.
TEST(CommittedSet, LeftoversAreNotedAndNeverStopTheNextSave)
{
    testing::FakeMachine machine = OlderSetup(true);
    const std::string aside = InConfig("cliente4.key.268-0.bak");
    machine.fault = testing::Fault{"remove " + aside, {32, "Held."}};
    machine.moreFaults = {testing::Fault{"remove " + kJournal, {32, "Held."}}};
    SetupState first = Cliente4();
    Platform platform = machine.platform();
    ASSERT_EQ(SaveOutcome::Finished, Save(first, platform));
    EXPECT_EQ(texts::kSaved, machine.shown.back().text);
    EXPECT_TRUE(machine.files.count(aside));
    EXPECT_TRUE(machine.files.count(kJournal));
    EXPECT_NE(machine.notes.end(), std::find(machine.notes.begin(), machine.notes.end(),
                                             FillIn(texts::kNoteLeftoverKept, {aside})));

    const Files saved = machine.files;
    machine.processTag = "269";
    machine.shown.clear();
    SetupState second = Client(5);
    Platform again = machine.platform();
    ASSERT_EQ(SaveOutcome::Finished, Save(second, again));
    EXPECT_EQ(texts::kSaved, machine.shown.back().text);
    EXPECT_FALSE(machine.files.count(kJournal));
    EXPECT_FALSE(machine.files.count(aside)) << "the committed set's leftover is cleaned up";
    EXPECT_EQ(saved.at(InConfig("cliente4.key")), machine.files.at(InConfig("cliente4.key")));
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
// The journal's lines of the changes, to compare what was written with what was read.
std::vector<std::string> LinesOf(const SetChanges& changes)
{
    std::vector<std::string> lines;
    for (const auto& change : changes)
        lines.push_back(change->JournalLine());
    return lines;
}

TEST(Journal, ReadsBackWhatWasWrittenAndTakesAHalfLineForNone)
{
    SetChanges changes;
    changes.push_back(FileReplacement("C:\\c\\ca.crt", "C:\\c\\ca.crt.9-0.tmp", "C:\\c\\ca.crt.9-0.bak", true));
    changes.push_back(FileReplacement("C:\\c\\x.crt", "C:\\c\\x.crt.9-0.tmp", "C:\\c\\x.crt.9-0.bak", false));
    changes.push_back(FileRemoval("C:\\c\\old.ovpn", "C:\\c\\old.ovpn.9-0.bak"));
    changes.push_back(RunValueChange({Hive::OfAccount("S-1-5-21-7"), "OpenVPN", "\"C:\\x\\openvpn-gui.exe\"\t--connect\n",
                                      std::nullopt}));
    const std::string head = JournalHead(changes);
    const std::string whole = head + kJournalReplacing + kJournalCommitted;
    const std::optional<Journal> read = ParseJournal(whole);
    ASSERT_TRUE(read);
    EXPECT_EQ(Journal::Phase::Committed, read->phase);
    EXPECT_EQ(LinesOf(changes), LinesOf(read->changes));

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

// A journal that reads well but names something not the tool's own, or a side file not its
// target's: the save stops naming it, and nothing anywhere is touched.
struct DistrustedCase {
    const char* name;
    std::string journal;  // the journal's head, holding the one change
    std::string named;    // what the refusal names
};

std::string JournalOf(std::unique_ptr<SetChange> change)
{
    SetChanges changes;
    changes.push_back(std::move(change));
    return JournalHead(changes);
}

std::string Replaced(const std::string& target, const std::string& staged, const std::string& aside)
{
    return JournalOf(FileReplacement(target, staged, aside, true));
}

std::string ValueSet(const Hive& hive, const std::string& name, std::optional<std::string> before)
{
    return JournalOf(RunValueChange({hive, name, std::move(before), "\"" + kExe + "\" --connect cliente4.ovpn"}));
}

class DistrustedJournal : public ::testing::TestWithParam<DistrustedCase> {};

TEST_P(DistrustedJournal, StopsTheSaveAndTouchesNothing)
{
    const DistrustedCase& c = GetParam();
    testing::FakeMachine machine = OlderSetup(true);
    machine.folders.insert("C:\\Windows");
    machine.folders.insert(InConfig("sub"));
    for (const char* outside : {"C:\\Windows\\win.ini", "C:\\Windows\\win.ini.9-0.bak", "C:\\Windows\\win.ini.9-0.tmp",
                                "C:\\VPN\\config\\sub\\ca.crt", "C:\\VPN\\config\\sub\\ca.crt.9-0.bak"})
        machine.files[outside] = std::string("not ours: ") + outside;
    machine.registry["HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Backup"] = "\"C:\\Backup\\agent.exe\"";
    machine.registry["HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Victim"] = "\"C:\\Tools\\agent.exe\"";
    machine.registry["HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN-GUI"] =
        "\"" + kExe + "\" --silent_connection 1";
    // Written as a killed set leaves it: the targets were changing, so the set would go back.
    machine.files[kJournal] = c.journal + kJournalReplacing;
    const Kept before = KeptOn(machine);

    SetupState state = Cliente4();
    Platform platform = machine.platform();
    try {
        Save(state, platform);
        ADD_FAILURE() << "saved past a journal naming " << c.named;
    } catch (const SetupError& e) {
        EXPECT_EQ(FillIn(texts::kDistrustedJournal, {kJournal, c.named}), e.what());
    }
    EXPECT_EQ(before, KeptOn(machine));
}

const std::string kWinIni = "C:\\Windows\\win.ini";

INSTANTIATE_TEST_SUITE_P(
    Entries, DistrustedJournal,
    ::testing::Values(
        DistrustedCase{"AFileOutside", Replaced(kWinIni, kWinIni + ".9-0.tmp", kWinIni + ".9-0.bak"), kWinIni},
        DistrustedCase{"OutsideThroughDotDot",
                       Replaced(InConfig("..\\..\\Windows\\win.ini"), InConfig("..\\..\\Windows\\win.ini.9-0.tmp"),
                                InConfig("..\\..\\Windows\\win.ini.9-0.bak")),
                       InConfig("..\\..\\Windows\\win.ini")},
        DistrustedCase{"ARelativePath",
                       Replaced("..\\..\\Windows\\win.ini", "..\\..\\Windows\\win.ini.9-0.tmp",
                                "..\\..\\Windows\\win.ini.9-0.bak"),
                       "..\\..\\Windows\\win.ini"},
        DistrustedCase{"OurNameInASubfolder",
                       Replaced(InConfig("sub\\ca.crt"), InConfig("sub\\ca.crt.9-0.tmp"), InConfig("sub\\ca.crt.9-0.bak")),
                       InConfig("sub\\ca.crt")},
        DistrustedCase{"TheFolderItself",
                       JournalOf(FileRemoval(kConfig, kConfig + ".9-0.bak")), kConfig},
        DistrustedCase{"AFileNotOfOurNames",
                       Replaced(InConfig("notes.txt"), InConfig("notes.txt.9-0.tmp"), InConfig("notes.txt.9-0.bak")),
                       InConfig("notes.txt")},
        DistrustedCase{"ASideFileOutside", Replaced(InConfig("ca.crt"), InConfig("ca.crt.9-0.tmp"), kWinIni),
                       InConfig("ca.crt")},
        DistrustedCase{"ASideFileOfAnotherTarget",
                       Replaced(InConfig("ca.crt"), InConfig("ca.crt.9-0.tmp"), InConfig("server.key.9-0.bak")),
                       InConfig("ca.crt")},
        DistrustedCase{"ARunValueOfAnotherProgram",
                       ValueSet(Hive::LocalMachine, "Backup", "\"C:\\Backup\\agent.exe\""),
                       "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Backup"},
        DistrustedCase{"ARunValueOfAnAccountNotNamedBySid",
                       ValueSet(Hive::OfAccount("..\\S-1-5-18"), "OpenVPN", std::nullopt),
                       "HKEY_USERS\\..\\S-1-5-18\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN"},
        // A value of another name is never Prumo's, whatever its data says: undoing the set
        // would delete or overwrite it.
        DistrustedCase{"ARunValueOfAnotherNameStartingOpenVpnGui",
                       ValueSet(Hive::LocalMachine, "Victim", "\"" + kExe + "\""),
                       "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Victim"},
        // The value holds neither side of the journal's entry now: it is someone else's since.
        DistrustedCase{"ARunValueThatHoldsSomethingElseNow",
                       ValueSet(Hive::LocalMachine, "OpenVPN-GUI", "\"" + kExe + "\""),
                       "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN-GUI"}),
    [](const auto& row) { return std::string(row.param.name); });

// The journal is read only as the tool's own small file: not through a link, and not past its
// bound (a planted huge one would otherwise become a huge log line).
TEST(Journal, OneThroughALinkOrTooLargeIsNotRead)
{
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "too large");
        testing::FakeMachine machine = OlderSetup(true);
        const std::string whole =
            Replaced(InConfig("ca.crt"), InConfig("ca.crt.9-0.tmp"), InConfig("ca.crt.9-0.bak")) + kJournalReplacing;
        machine.files[kJournal] = link ? whole : whole + std::string(kMaxJournalBytes, '#');
        if (link)
            machine.links.insert(kJournal);
        const Kept before = KeptOn(machine);
        SetupState state = Cliente4();
        Platform platform = machine.platform();
        try {
            Save(state, platform);
            ADD_FAILURE() << "saved past a journal it should not read";
        } catch (const SetupError& e) {
            // The fake's words for a link and for a file past the bound.
            EXPECT_EQ(FillIn(texts::kCannotReadFile,
                             {kJournal, link ? "The file cannot be accessed by the system"
                                             : "The file size exceeds the limit allowed and cannot be saved"}),
                      e.what());
        }
        EXPECT_EQ(before, KeptOn(machine));
    }
}

// A set changed the Run value of an account by its SID: whoever puts the set right puts the value
// back in that account's hive, never in its own; with that hive not loaded, the journal waits and
// nothing is touched.
TEST(Journal, AValueOfAnAccountGoesBackToThatAccountsHive)
{
    const std::string kAna = "S-1-5-21-7-8-9-1001";
    const std::string anasValue = "HKU\\" + kAna + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\OpenVPN";
    const std::string command = "\"" + kExe + "\" --connect cliente4.ovpn";
    for (const bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "the hive loaded" : "the hive not loaded");
        testing::FakeMachine machine = OlderSetup(true);
        machine.registry[anasValue] = command;  // the set gave it the command, then was killed
        if (loaded)
            machine.loadedHives.insert(kAna);
        SetChanges changes;
        changes.push_back(RunValueChange({Hive::OfAccount(kAna), "OpenVPN", std::nullopt, command}));
        machine.files[kJournal] = JournalHead(changes) + kJournalReplacing;
        const Kept before = KeptOn(machine);
        try {
            const Recovery recovery = RecoverInterruptedSet(machine, machine, kConfig, Scope());
            ASSERT_TRUE(loaded) << "put back a value in a hive that is not there";
            EXPECT_EQ(Recovery::Outcome::RolledBack, recovery.outcome);
            EXPECT_FALSE(machine.registry.count(anasValue)) << "the value the set made goes";
            EXPECT_FALSE(machine.registry.count(kRunValue)) << "nothing goes to the recovering account's own hive";
            EXPECT_FALSE(machine.files.count(kJournal));
        } catch (const SetupError& e) {
            ASSERT_FALSE(loaded) << e.what();
            EXPECT_EQ(FillIn(texts::kJournalHiveNotLoaded, {kJournal, "HKEY_USERS\\" + kAna}), e.what());
            EXPECT_EQ(before, KeptOn(machine));
        }
    }
}

// The journal written by a save names the account's own hive by its SID.
TEST(Journal, NamesTheAccountsOwnHiveByItsSid)
{
    testing::FakeMachine machine = OlderSetup(true);
    SetupState state = Cliente4();
    // Killed at its first new file: the journal's list of changes is whole.
    ASSERT_TRUE(RunKilled(machine, 2, [&](testing::FakeMachine& m) {
        Platform p = m.platform();
        Save(state, p);
    }));
    const std::string head = machine.files[kJournal];
    EXPECT_NE(std::string::npos, head.find("value\tHKU\\" + machine.currentUserSid + "\tOpenVPN\t")) << head;
    EXPECT_EQ(std::string::npos, head.find("\tHKCU\t")) << head;
}

// A finished set whose journal cannot be removed stops the next save, saying so: the journal is
// never taken again, nor written after.
TEST(Journal, AFinishedJournalThatCannotGoStopsTheNextSave)
{
    testing::FakeMachine machine = OlderSetup(true);
    machine.files[kJournal] = JournalHead({}) + kJournalReplacing + kJournalCommitted;
    machine.fault = testing::Fault{"remove " + kJournal, {5, "Access is denied."}};
    const Files before = machine.files;
    SetupState state = Cliente4();
    Platform platform = machine.platform();
    try {
        Save(state, platform);
        ADD_FAILURE() << "saved past a journal that stays";
    } catch (const SetupError& e) {
        EXPECT_EQ(FillIn(texts::kJournalNotRemoved, {kJournal, "Access is denied"}), e.what());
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
    EXPECT_EQ((std::vector<std::string>{FillIn(texts::kNoteBundleFolder, {machine.bundleFolder}),
                                        FillIn(texts::kNoteWaitingForOtherSave, {kConfig})}),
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
