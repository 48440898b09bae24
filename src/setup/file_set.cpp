#include "file_set.h"

#include <algorithm>

#include "errors.h"
#include "strings.h"
#include "texts.h"

namespace prumo {
namespace {

constexpr std::string_view kHeader = "Prumo journal 1\n";
constexpr std::string_view kEnd = "end\t";

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

std::optional<SetEntry> ParseEntry(std::string_view line)
{
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() == 5 && f[0] == "replace" && (f[4] == "old" || f[4] == "new") && !f[1].empty() && !f[2].empty() &&
        !f[3].empty())
        return SetEntry{SetEntry::Kind::Replace, std::string(f[1]), std::string(f[2]), std::string(f[3]), f[4] == "old"};
    if (f.size() == 3 && f[0] == "remove" && !f[1].empty() && !f[2].empty())
        return SetEntry{SetEntry::Kind::Remove, std::string(f[1]), {}, std::string(f[2]), true};
    return std::nullopt;
}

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

}  // namespace

std::string JournalHead(const std::vector<SetEntry>& entries)
{
    std::string text(kHeader);
    for (const SetEntry& e : entries) {
        if (e.kind == SetEntry::Kind::Replace)
            text += "replace\t" + e.target + "\t" + e.staged + "\t" + e.aside + "\t" + (e.hadOld ? "old" : "new") + "\n";
        else
            text += "remove\t" + e.target + "\t" + e.aside + "\n";
    }
    return text + std::string(kEnd) + std::to_string(entries.size()) + "\n";
}

std::optional<Journal> ParseJournal(std::string_view text)
{
    Journal journal;
    if (!text.starts_with(kHeader))
        return kHeader.starts_with(text) ? std::optional<Journal>(journal) : std::nullopt;
    text.remove_prefix(kHeader.size());
    // Only whole lines count: a line cut short by a kill is as if it had not been written.
    bool ended = false;
    for (std::size_t newline; (newline = text.find('\n')) != std::string_view::npos; text.remove_prefix(newline + 1)) {
        const std::string_view line = text.substr(0, newline);
        if (!ended) {
            if (line.starts_with(kEnd)) {
                if (line.substr(kEnd.size()) != std::to_string(journal.entries.size()))
                    return std::nullopt;
                ended = true;
                journal.phase = Journal::Phase::Staging;
                continue;
            }
            std::optional<SetEntry> entry = ParseEntry(line);
            if (!entry)
                return std::nullopt;
            journal.entries.push_back(std::move(*entry));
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

std::vector<RecoveryStep> PlanRecovery(const Journal& journal, const std::function<bool(const std::string&)>& exists)
{
    using Action = RecoveryStep::Action;
    std::vector<RecoveryStep> steps;
    auto remove = [&](const std::string& path) {
        if (!path.empty() && exists(path))
            steps.push_back({Action::Remove, path, {}});
    };

    switch (journal.phase) {
    case Journal::Phase::Incomplete:
    case Journal::Phase::Staging:
        // No target changed: only the new files written so far go.
        for (const SetEntry& e : journal.entries)
            remove(e.staged);
        return steps;
    case Journal::Phase::Committed:
        for (const SetEntry& e : journal.entries) {
            remove(e.staged);
            remove(e.aside);
        }
        return steps;
    case Journal::Phase::Replacing: break;
    }

    // Back to the old set, the last file first.
    for (auto e = journal.entries.rbegin(); e != journal.entries.rend(); ++e) {
        const bool aside = exists(e->aside);
        if (e->kind == SetEntry::Kind::Remove) {
            if (aside)
                steps.push_back({Action::PutBack, e->aside, e->target});
            continue;
        }
        if (exists(e->staged)) {
            // The new file never went in. The old one is still the target, and maybe linked
            // aside too; or, on a volume without links, it was renamed aside: it goes back.
            if (aside)
                steps.push_back(exists(e->target) ? RecoveryStep{Action::Remove, e->aside, {}}
                                                  : RecoveryStep{Action::PutBack, e->aside, e->target});
            steps.push_back({Action::Remove, e->staged, {}});
        } else if (e->hadOld) {
            // The new file went in: the old one, kept aside, goes back over it. With no old
            // file aside any more, it went back already.
            if (aside)
                steps.push_back({Action::PutBack, e->aside, e->target});
        } else if (exists(e->target)) {
            steps.push_back({Action::Remove, e->target, {}});  // new, with nothing before it
        }
    }
    return steps;
}

namespace {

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

// Runs the steps; returns the targets that did not get their old file back. False in
// `whole` when any step failed.
std::vector<std::string> RunSteps(FileSystem& files, const std::vector<RecoveryStep>& steps, bool& whole)
{
    std::vector<std::string> notPutBack;
    whole = true;
    for (const RecoveryStep& step : steps) {
        if (step.action == RecoveryStep::Action::PutBack) {
            if (files.Move(step.path, step.target, true)) {
                notPutBack.push_back(step.target);
                whole = false;
            }
        } else if (files.Remove(step.path)) {
            whole = false;
        }
    }
    return notPutBack;
}

}  // namespace

Recovery RecoverInterruptedSet(FileSystem& files, const std::string& folder)
{
    const std::string path = JournalPath(folder);
    std::string text;
    if (!files.Exists(path))
        return {};
    if (const SystemError error = files.Read(path, text))
        throw SetupError(FillIn(texts::kCannotReadFile, {path, WithoutTrailingStops(error.text)}));
    const std::optional<Journal> journal = ParseJournal(text);
    if (!journal)
        throw SetupError(FillIn(texts::kForeignJournal, {path}));

    bool whole = true;
    const std::vector<std::string> notPutBack =
        RunSteps(files, PlanRecovery(*journal, [&](const std::string& p) { return files.Exists(p); }), whole);
    std::vector<std::string> targets;
    for (const SetEntry& e : journal->entries)
        targets.push_back(e.target);
    if (!whole || files.Remove(path))
        throw SetupError(NotUndoneText(path, notPutBack));
    return {journal->phase == Journal::Phase::Committed ? Recovery::Outcome::Finished : Recovery::Outcome::RolledBack,
            targets};
}

std::string NotPutBackText(std::string_view failure, const std::vector<std::string>& paths)
{
    return FillIn(texts::kNotPutBack, {failure}) + QuotedPaths(paths) + texts::kNotPutBackEnd;
}

FileSet::FileSet(FileSystem& files, std::string folder, std::string tag)
    : files_(files), folder_(std::move(folder)), journal_(JournalPath(folder_)), tag_(std::move(tag))
{
}

FileSet::~FileSet()
{
    if (stage_ == Stage::Begun)
        Discard();
}

std::size_t FileSet::Replace(const std::string& target, Protection protection)
{
    auto [staged, aside] = SideNames(files_, target, tag_);
    entries_.push_back({SetEntry::Kind::Replace, target, std::move(staged), std::move(aside), false});
    protections_.push_back(protection);
    return entries_.size() - 1;
}

void FileSet::Remove(const std::string& target)
{
    removals_.push_back(target);
}

SystemError FileSet::Begin()
{
    for (SetEntry& e : entries_)
        e.hadOld = files_.Exists(e.target);
    // Removals follow every new file, so that the indices Replace gave keep naming theirs.
    for (const std::string& target : removals_) {
        if (files_.Exists(target))
            entries_.push_back({SetEntry::Kind::Remove, target, {}, SideNames(files_, target, tag_).second, true});
    }
    if (SystemError error = files_.Append(journal_, JournalHead(entries_))) {
        files_.Remove(journal_);
        return error;
    }
    stage_ = Stage::Begun;
    return {};
}

SystemError FileSet::Create(std::size_t index, std::unique_ptr<NewFile>& file)
{
    return files_.Create(entries_[index].target, entries_[index].staged, protections_[index], file);
}

SystemError FileSet::ChangeTarget(const SetEntry& e)
{
    if (SystemError error = files_.CheckReplaceable(e.target))
        return error;
    if (e.kind == SetEntry::Kind::Remove)
        return files_.Move(e.target, e.aside, false);
    if (e.hadOld) {
        // The old file stays reachable aside: a second link where the volume has them, so
        // the target's name is never missing; or else the old file itself renamed aside.
        if (files_.Link(e.target, e.aside)) {
            if (SystemError error = files_.Move(e.target, e.aside, false))
                return error;
        }
        return files_.Move(e.staged, e.target, true);
    }
    // With no old file, the target must still be missing: one that appeared meanwhile is
    // not overwritten.
    return files_.Move(e.staged, e.target, false);
}

std::vector<std::string> FileSet::Undo()
{
    Journal journal{Journal::Phase::Replacing, entries_};
    bool whole = true;
    std::vector<std::string> notPutBack =
        RunSteps(files_, PlanRecovery(journal, [&](const std::string& p) { return files_.Exists(p); }), whole);
    // What could not be undone stays named by the journal, for the next start to finish.
    if (whole)
        files_.Remove(journal_);
    return notPutBack;
}

void FileSet::Discard()
{
    stage_ = Stage::Done;
    for (const SetEntry& e : entries_) {
        if (!e.staged.empty() && files_.Exists(e.staged))
            files_.Remove(e.staged);
    }
    files_.Remove(journal_);
}

std::optional<FileSet::Failure> FileSet::Apply()
{
    if (SystemError error = files_.Append(journal_, kJournalReplacing)) {
        Discard();
        return Failure{journal_, error, {}};
    }
    stage_ = Stage::Done;
    for (const SetEntry& entry : entries_) {
        if (SystemError error = ChangeTarget(entry))
            return Failure{entry.target, error, Undo()};
    }
    if (SystemError error = files_.Append(journal_, kJournalCommitted))
        return Failure{journal_, error, Undo()};
    // Committed: the old files go. One that cannot go now stays named by the journal, which
    // the next start finishes.
    bool whole = true;
    for (const SetEntry& e : entries_) {
        if (e.hadOld && files_.Exists(e.aside) && files_.Remove(e.aside))
            whole = false;
    }
    if (whole)
        files_.Remove(journal_);
    return std::nullopt;
}

}  // namespace prumo
