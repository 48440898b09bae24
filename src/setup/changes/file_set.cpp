#include "file_set.h"

#include "change_kinds.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

constexpr std::string_view kHeader = "Prumo journal 1\n";
constexpr std::string_view kEnd = "end\t";

// The names of this process's side files of `target`: "<target>.<tag>-<n>.tmp" and ".bak",
// n the first for which neither is there.
std::pair<std::string, std::string> SideNames(FileSystem& files, const std::string& target, const std::string& tag)
{
    for (int n = 0;; ++n) {
        const std::string stem = target + "." + tag + "-" + std::to_string(n);
        if (!files.Exists(stem + ".tmp") && !files.Exists(stem + ".bak"))
            return {stem + ".tmp", stem + ".bak"};
    }
}

std::string JournalPath(const std::string& folder) { return folder + "\\" + kJournalName; }

// The paths, each in quotes, as the texts of a set not put back list them.
std::string QuotedPaths(const std::vector<std::string>& paths)
{
    std::string quoted;
    for (std::size_t i = 0; i < paths.size(); ++i)
        quoted += FillIn(i == 0 ? texts::kNotPutBackFirst : texts::kNotPutBackNext, {paths[i]});
    return quoted;
}

std::string NotUndoneText(const std::string& journal, const std::vector<std::string>& notPutBack)
{
    if (notPutBack.empty())
        return FillIn(texts::kInterruptedSetNotUndone, {journal});
    return FillIn(texts::kInterruptedSetNotPutBack, {QuotedPaths(notPutBack), journal});
}

// Undoes the changes, the last first; returns what did not get its state before the set back.
// False in `whole` when any step failed.
std::vector<std::string> UndoAll(const SetChanges& changes, SetMachine& machine, bool& whole)
{
    std::vector<std::string> notPutBack;
    whole = true;
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        const Undone undone = (*change)->Undo(machine);
        whole = whole && undone.whole;
        if (undone.notPutBack)
            notPutBack.push_back(*undone.notPutBack);
    }
    return notPutBack;
}

}  // namespace

std::string JournalHead(const SetChanges& changes)
{
    std::string text(kHeader);
    for (const auto& change : changes)
        text += change->JournalLine() + "\n";
    return text + std::string(kEnd) + std::to_string(changes.size()) + "\n";
}

std::optional<Journal> ParseJournal(std::string_view text)
{
    Journal journal;
    if (!text.starts_with(kHeader)) {
        if (kHeader.starts_with(text))
            return journal;
        return std::nullopt;
    }
    text.remove_prefix(kHeader.size());
    // Only whole lines count: a line cut short by a kill is as if it had not been written.
    bool ended = false;
    for (std::size_t newline; (newline = text.find('\n')) != std::string_view::npos; text.remove_prefix(newline + 1)) {
        const std::string_view line = text.substr(0, newline);
        if (!ended) {
            if (line.starts_with(kEnd)) {
                if (line.substr(kEnd.size()) != std::to_string(journal.changes.size()))
                    return std::nullopt;
                ended = true;
                journal.phase = Journal::Phase::Staging;
                continue;
            }
            std::unique_ptr<SetChange> change = ReadChange(line);
            if (!change)
                return std::nullopt;
            journal.changes.push_back(std::move(change));
        } else if (text.substr(0, newline + 1) == kJournalReplacing && journal.phase == Journal::Phase::Staging) {
            journal.phase = Journal::Phase::Replacing;
        } else if (text.substr(0, newline + 1) == kJournalCommitted && journal.phase == Journal::Phase::Replacing) {
            journal.phase = Journal::Phase::Committed;
        } else {
            return std::nullopt;
        }
    }
    return journal;
}

std::optional<std::string> DistrustedEntry(const Journal& journal, const SetScope& scope, SetMachine& machine)
{
    for (const auto& change : journal.changes) {
        if (std::optional<std::string> named = change->Distrusted(scope, machine))
            return named;
    }
    return std::nullopt;
}

Recovery RecoverInterruptedSet(FileSystem& files, Registry& registry, const std::string& folder,
                               const SetScope& scope)
{
    const std::string path = JournalPath(folder);
    std::string text;
    if (!files.Exists(path))
        return {};
    if (const SystemError error = files.ReadOwn(path, kMaxJournalBytes, text))
        throw SetupError(FillIn(texts::kCannotReadFile, {path, WithoutTrailingStops(error.text)}));
    std::optional<Journal> journal = ParseJournal(text);
    if (!journal)
        throw SetupError(FillIn(texts::kForeignJournal, {path}));
    SetMachine machine{files, registry};
    if (const std::optional<std::string> foreign = DistrustedEntry(*journal, scope, machine))
        throw SetupError(FillIn(texts::kDistrustedJournal, {path, *foreign}));

    Recovery recovery;
    recovery.outcome =
        journal->phase == Journal::Phase::Committed ? Recovery::Outcome::Finished : Recovery::Outcome::RolledBack;
    for (const auto& change : journal->changes)
        recovery.targets.push_back(change->Target());

    bool whole = true;
    std::vector<std::string> notPutBack;
    switch (journal->phase) {
    case Journal::Phase::Committed:
        // Every change is in: what is left is side files, which never stop the next save; but a
        // journal that stays would be taken again at every start.
        for (const auto& change : journal->changes)
            change->Finish(machine, recovery.leftovers);
        if (const SystemError error = files.Remove(path))
            throw SetupError(FillIn(texts::kJournalNotRemoved, {path, WithoutTrailingStops(error.text)}));
        return recovery;
    case Journal::Phase::Incomplete:
    case Journal::Phase::Staging:
        // No target changed: only the new files written so far go.
        for (const auto& change : journal->changes)
            whole = change->Abandon(machine) && whole;
        break;
    case Journal::Phase::Replacing:
        // What goes back must be there to go back to: another account's hive is there only
        // while it is loaded. Then the journal waits, untouched.
        for (const auto& change : journal->changes) {
            if (const std::optional<std::string> absent = change->Unreachable(machine))
                throw SetupError(FillIn(texts::kJournalHiveNotLoaded, {path, *absent}));
        }
        notPutBack = UndoAll(journal->changes, machine, whole);
        break;
    }
    if (!whole || files.Remove(path))
        throw SetupError(NotUndoneText(path, notPutBack));
    return recovery;
}

std::string NotPutBackText(std::string_view failure, const std::vector<std::string>& paths)
{
    return FillIn(texts::kNotPutBack, {failure}) + QuotedPaths(paths) + texts::kNotPutBackEnd;
}

FileSet::FileSet(FileSystem& files, Registry& registry, std::string folder, std::string tag)
    : machine_{files, registry}, folder_(std::move(folder)), journal_(JournalPath(folder_)), tag_(std::move(tag))
{
}

FileSet::~FileSet()
{
    if (stage_ == Stage::Begun)
        Discard();
}

std::size_t FileSet::Replace(const std::string& target, Protection protection)
{
    auto [staged, aside] = SideNames(machine_.files, target, tag_);
    changes_.push_back(FileReplacement(target, std::move(staged), std::move(aside)));
    newFiles_.push_back({changes_.back().get(), target, std::move(protection)});
    return newFiles_.size() - 1;
}

void FileSet::Remove(const std::string& target) { removals_.push_back(target); }

void FileSet::Change(ValueChange value) { values_.push_back(std::move(value)); }

SystemError FileSet::Begin()
{
    for (const auto& change : changes_)
        change->Begin(machine_);
    // Removals follow every new file, and the Run values follow the files.
    for (const std::string& target : removals_) {
        if (machine_.files.Exists(target))
            changes_.push_back(FileRemoval(target, SideNames(machine_.files, target, tag_).second));
    }
    // The journal names the account's own hive by the account's SID: whoever puts the set right
    // (another administrator, or SYSTEM at start-up) must put the value back in this hive.
    const std::string sid = machine_.registry.CurrentUserSid();
    for (const ValueChange& value : values_) {
        std::optional<Hive> named;
        if (value.hive == Hive::CurrentUser && !sid.empty())
            named = Hive::OfAccount(sid);
        changes_.push_back(RunValueChange(value, named));
    }
    // A new journal: one already there (of a set that could not be put right) is never added to.
    if (SystemError error = machine_.files.CreateProtected(journal_, JournalHead(changes_)))
        return error;
    stage_ = Stage::Begun;
    return {};
}

SystemError FileSet::Create(std::size_t index, std::unique_ptr<NewFile>& file)
{
    const NewFileOf& slot = newFiles_[index];
    return machine_.files.Create(slot.target, *slot.change->Staged(), slot.protection, file);
}

std::vector<std::string> FileSet::Undo()
{
    bool whole = true;
    std::vector<std::string> notPutBack = UndoAll(changes_, machine_, whole);
    // What could not be undone stays named by the journal, for the next start to finish.
    if (whole)
        machine_.files.Remove(journal_);
    return notPutBack;
}

void FileSet::Discard()
{
    stage_ = Stage::Done;
    bool whole = true;
    for (const auto& change : changes_)
        whole = change->Abandon(machine_) && whole;
    // A new file that could not go (a key, perhaps) stays named by the journal, for the next
    // start to remove.
    if (whole)
        machine_.files.Remove(journal_);
}

std::optional<FileSet::Failure> FileSet::Apply()
{
    if (SystemError error = machine_.files.Append(journal_, kJournalReplacing)) {
        Discard();
        return Failure{{journal_, error, {}, {}}, {}};
    }
    stage_ = Stage::Done;
    for (const auto& change : changes_) {
        if (std::optional<ChangeFailure> failed = change->Apply(machine_))
            return Failure{std::move(*failed), Undo()};
    }
    if (SystemError error = machine_.files.Append(journal_, kJournalCommitted))
        return Failure{{journal_, error, {}, {}}, Undo()};
    // Committed: the old files go. One that cannot go now stays, and stops nothing.
    for (const auto& change : changes_)
        change->Finish(machine_, leftovers_);
    machine_.files.Remove(journal_);
    return std::nullopt;
}

}  // namespace prumo
